// The worker that turns a project object into the bytes of project.json, away from the page's
// thread. Each request {id, value} is answered {id, bytes} (the buffer handed over, not copied)
// or {id, error}; the first message says the module loaded.
import { toJSONBytes } from '../serialize.js';

self.onmessage = ({ data }) => {
  const { id, value } = data;
  let bytes;
  try {
    bytes = toJSONBytes(value);
  } catch (err) {
    self.postMessage({ id, error: String(err?.message ?? err) });
    return;
  }
  self.postMessage({ id, bytes }, [bytes.buffer]);
};

self.postMessage({ ready: true });
