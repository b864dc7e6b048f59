// The page side of the host bridge. The host injects this script into the top document before
// any of the document's own scripts run; it defines window.tramelotHost and the link-click rule.
//
// Calls travel as JSON text through the "tramelot" script-message handler; answers come back as
// JSON text, {"value": …} or {"error": "…"}. PDF bytes, a project's text given as its UTF-8
// bytes, and an exported file's bytes travel raw through POST requests to
// tramelot://app/__bridge/<command>: spelling 20 MB out as JSON numbers costs seconds, quoting
// megabytes of text into a message stalls the page,
// a request body costs a copy. Every call carries the run's token, which the host writes into this script
// and nowhere else: frames the script was not injected into cannot use the handler.
(() => {
  'use strict';

  // Only the application's own document gets the bridge (the host checks this too).
  const handler = window.webkit?.messageHandlers?.tramelot;
  if (!handler || 'tramelotHost' in window) return;
  if (location.protocol !== 'tramelot:' || location.host !== 'app') return;

  // Taken now, so that later changes to the page's globals do not reach the bridge.
  const post = handler.postMessage.bind(handler);
  const printHandler = window.webkit.messageHandlers.tramelotPrint;
  const postPrint = printHandler ? printHandler.postMessage.bind(printHandler) : null;
  const { parse, stringify } = JSON;
  const fetchBridge = window.fetch.bind(window);
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const TOKEN = '@BRIDGE_TOKEN@';

  const BRIDGE_URL = 'tramelot://app/__bridge/';
  const LINK_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  async function send(message) {
    const answer = parse(await post(stringify({ ...message, token: TOKEN })));
    if (typeof answer?.error === 'string') throw new Error(answer.error);
    return answer.value;
  }

  // Answers of the byte route: 200 with the result, or an error status with the message as text.
  async function request(command, args, body) {
    const response = await fetchBridge(BRIDGE_URL + encodeURIComponent(command), {
      method: 'POST',
      headers: { 'X-Tramelot-Args': encodeURIComponent(stringify(args)), 'X-Tramelot-Token': TOKEN },
      body,
      cache: 'no-store',
    });
    if (!response.ok) throw new Error(await response.text());
    return response;
  }

  async function sendBytes(command, args, body) {
    return (await request(command, args, body)).arrayBuffer();
  }

  function isPlainObject(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  // write_pdf's bytes as a Uint8Array: taken as they are, or built from a list of integers.
  function bytesOf(command, value) {
    if (value instanceof Uint8Array) return value;
    if (Array.isArray(value)) {
      const bytes = new Uint8Array(value.length);
      let i = 0;
      for (; i < value.length; i++) {
        const n = value[i]; // a hole reads as undefined and is refused
        if (!Number.isInteger(n) || n < 0 || n > 255) break;
        bytes[i] = n;
      }
      if (i === value.length) return bytes;
    }
    throw new Error(`${command}: l'argomento bytes deve essere una lista di interi da 0 a 255`);
  }

  async function invoke(command, args = {}) {
    if (typeof command !== 'string') {
      throw new Error('invoke: il nome del comando deve essere un testo');
    }
    if (!isPlainObject(args)) {
      throw new Error(`${command}: gli argomenti devono essere un oggetto`);
    }
    if (command === 'read_pdf') {
      return new Uint8Array(await sendBytes(command, args, null));
    }
    if (command === 'write_pdf' && args.bytes !== undefined) {
      const { bytes, ...rest } = args;
      const body = bytesOf(command, bytes);
      return parse(decoder.decode(await sendBytes(command, rest, body)));
    }
    // write_project's text as UTF-8 bytes goes as the body; as a text it goes in a message.
    if (command === 'write_project' && (args.json instanceof Uint8Array || args.json instanceof ArrayBuffer)) {
      const { json, ...rest } = args;
      return parse(decoder.decode(await sendBytes(command, rest, json)));
    }
    // A PDF's recognised text, stored as it is: a text, or null when there is none (answered as
    // JSON). Written as its UTF-8 bytes, however long.
    if (command === 'read_ocr') {
      const response = await request(command, args, null);
      const text = decoder.decode(await response.arrayBuffer());
      const json = response.headers.get('Content-Type')?.startsWith('application/json');
      return json ? parse(text) : text;
    }
    if (command === 'write_ocr' && args.json !== undefined) {
      const { json, ...rest } = args;
      const body = typeof json === 'string' ? encoder.encode(json) : json;
      return parse(decoder.decode(await sendBytes(command, rest, body)));
    }
    // A page image for recognition: `pixels` (a Uint8Array, Uint8ClampedArray such as
    // ImageData.data, or ArrayBuffer) travels as the body, its description as the arguments.
    if (command === 'recognize_page') {
      const { pixels, ...rest } = args;
      if (!(pixels instanceof ArrayBuffer || ArrayBuffer.isView(pixels))) {
        throw new Error(
          `${command}: l'argomento pixels deve essere un Uint8Array, un Uint8ClampedArray o un ArrayBuffer`,
        );
      }
      return parse(decoder.decode(await sendBytes(command, rest, pixels)));
    }
    // Everything else, and write_pdf without bytes (the host names the missing argument).
    return send({ op: 'invoke', cmd: command, args });
  }

  function open(options = {}) {
    const o = isPlainObject(options) ? options : {};
    return send({
      op: 'dialog.open',
      args: {
        directory: o.directory === true,
        multiple: o.multiple === true,
        title: typeof o.title === 'string' ? o.title : null,
      },
    });
  }

  // The save dialog of an export: resolves with an opaque handle for the chosen file, or null
  // when the user cancelled. Only files chosen this way can be written, by their handle. `kind`
  // ("project", "canvas", "image") sets the file types offered; an image's answer is
  // {handle, type: "png" | "svg"}.
  function save(options = {}) {
    const o = isPlainObject(options) ? options : {};
    const args = {
      suggestedName: typeof o.suggestedName === 'string' ? o.suggestedName : '',
      title: typeof o.title === 'string' ? o.title : null,
    };
    if (typeof o.kind === 'string') args.kind = o.kind;
    return send({ op: 'dialog.save', args });
  }

  // A text, binary bytes given as {base64}, or bytes as they are (a Uint8Array or an
  // ArrayBuffer), which travel as a request's body: an image of tens of megabytes spelled out
  // in a message would hold the page for seconds.
  async function write(handle, data) {
    if (data instanceof Uint8Array || data instanceof ArrayBuffer) {
      await sendBytes('write_file', { handle: String(handle) }, data);
      return;
    }
    const args =
      isPlainObject(data) && typeof data.base64 === 'string'
        ? { handle: String(handle), base64: data.base64 }
        : { handle: String(handle), text: String(data) };
    await send({ op: 'file.write', args });
  }

  // Printing, in two steps through the host's print handler, with the token as every call:
  // "setup" opens the print dialog and answers the printable area {width, height} in mm, or null
  // when cancelled; "print" prints and answers true, or the failure's text.
  function print(step) {
    if (!postPrint) return Promise.reject(new Error('print: non disponibile'));
    return postPrint(stringify({ step: String(step), token: TOKEN })).then((answer) => parse(answer));
  }

  async function openUrl(url) {
    await send({ op: 'opener.openUrl', args: { url: String(url) } });
  }

  // A primary click on a link that would open a new window (target "_blank", or Ctrl or Shift
  // held) goes to the default browser when its scheme is one the opener takes. Listening on the
  // window in the bubble phase lets the page's own handlers run first and prevent it.
  window.addEventListener('click', (event) => {
    if (event.button !== 0 || event.metaKey || event.altKey || event.defaultPrevented) return;
    const link = event
      .composedPath()
      .find((el) => (el instanceof HTMLAnchorElement || el instanceof HTMLAreaElement) && el.href);
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!LINK_SCHEMES.has(url.protocol)) return;
    event.preventDefault();
    openUrl(url.href).catch((error) => console.error(error));
  });

  const host = Object.freeze({
    core: Object.freeze({ invoke }),
    dialog: Object.freeze({ open, save }),
    file: Object.freeze({ write }),
    opener: Object.freeze({ openUrl }),
    print: Object.freeze({ setup: () => print('setup'), run: () => print('print') }),
  });
  Object.defineProperty(window, 'tramelotHost', { value: host, enumerable: true });
})();
