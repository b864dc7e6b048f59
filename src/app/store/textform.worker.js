// The worker that gives project.json its text form, away from the page's thread. The page sends
// the project as compact JSON text, which it makes many times faster than the indented form;
// each request {id, text} is answered {id, bytes} (the buffer handed over, not copied) or
// {id, error}. The first message says the module loaded.
import { toJSONBytes } from '../serialize.js';

self.onmessage = ({ data }) => {
  const { id, text } = data;
  let bytes;
  try {
    bytes = toJSONBytes(JSON.parse(text));
  } catch (err) {
    self.postMessage({ id, error: String(err?.message ?? err) });
    return;
  }
  self.postMessage({ id, bytes }, [bytes.buffer]);
};

self.postMessage({ ready: true });
