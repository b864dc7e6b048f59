// A stand-in for the desktop host's bridge: records every invocation and keeps a tiny
// disk in memory, with the host's naming of folders and PDF files in simplified form.

const candidates = function* (base, suffix = '') {
  yield base + suffix;
  for (let n = 2; n <= 999; n++) yield `${base} (${n})${suffix}`;
};

/**
 * @returns a fake host: `bridge` to install as tramelotHost, `calls` (every invocation,
 *   in order), `disk` (slug → {json, pdf}), and knobs to fail or hold a command.
 */
export function createFakeHost() {
  /** @type {Map<string, {json: string|null, pdf: Map<string, Uint8Array>, ocr: Map<string, string>}>} */
  const disk = new Map();
  /** @type {{command: string, args: object}[]} */
  const calls = [];
  const failures = new Map();
  const holds = new Map();
  let dialogAnswer = null;
  const dialogCalls = [];

  const folder = (slug) => {
    if (!disk.has(slug)) disk.set(slug, { json: null, pdf: new Map(), ocr: new Map() });
    return disk.get(slug);
  };
  const freeSlug = (name) => {
    const base = name.trim() || 'progetto';
    for (const c of candidates(base)) if (!disk.has(c)) return c;
    throw new Error('Troppi progetti con lo stesso nome');
  };

  const commands = {
    list_projects() {
      const out = [];
      for (const [slug, f] of disk) {
        let data;
        try {
          data = JSON.parse(f.json);
        } catch {
          continue;
        }
        if (data?.format !== 'tramelot' || typeof data.project?.id !== 'string') continue;
        out.push({
          slug,
          id: data.project.id,
          name: typeof data.project.name === 'string' ? data.project.name : slug,
          updatedAt: Number.isInteger(data.project.updatedAt) ? data.project.updatedAt : 0,
          docCount: Array.isArray(data.documents) ? data.documents.length : 0,
          nodeCount: Array.isArray(data.nodes) ? data.nodes.length : 0,
        });
      }
      return out.sort((a, b) => b.updatedAt - a.updatedAt);
    },
    create_project({ name }) {
      const slug = freeSlug(name);
      folder(slug);
      return slug;
    },
    read_project({ slug }) {
      const json = disk.get(slug)?.json;
      if (typeof json !== 'string') {
        throw new Error(`Impossibile leggere il progetto ${slug}: No such file or directory (os error 2)`);
      }
      return json;
    },
    write_project({ slug, json }) {
      folder(slug).json = json;
      return null;
    },
    delete_project({ slug }) {
      disk.delete(slug);
      return null;
    },
    rename_project({ slug, name }) {
      if (name.trim() === slug) return slug;
      const next = freeSlug(name);
      disk.set(next, disk.get(slug));
      disk.delete(slug);
      return next;
    },
    read_pdf({ slug, file }) {
      const bytes = disk.get(slug)?.pdf.get(file);
      if (!bytes) throw new Error(`Impossibile leggere il PDF ${file}: No such file or directory (os error 2)`);
      return new Uint8Array(bytes);
    },
    write_pdf({ slug, name, bytes }) {
      const pdf = folder(slug).pdf;
      const base =
        name
          .replace(/(\.pdf)+$/, '')
          .replace(/(\.PDF)+$/, '')
          .trim() || 'progetto';
      for (const c of candidates(base, '.pdf')) {
        if (!pdf.has(c)) {
          pdf.set(c, Uint8Array.from(bytes));
          return c;
        }
      }
      throw new Error('Troppi PDF con lo stesso nome');
    },
    // The recognised text kept beside a PDF: only beside one that is there.
    read_ocr({ slug, file }) {
      return disk.get(slug)?.ocr.get(file) ?? null;
    },
    write_ocr({ slug, file, json }) {
      if (!disk.get(slug)?.pdf.has(file)) throw new Error(`Riconoscimento non salvato: il PDF ${file} non c'è più`);
      disk.get(slug).ocr.set(file, json);
      return null;
    },
    delete_ocr({ slug, file }) {
      disk.get(slug)?.ocr.delete(file);
      return null;
    },
    copy_ocr({ slug, file, toSlug, toFile }) {
      const json = disk.get(slug)?.ocr.get(file);
      if (json === undefined) return false;
      commands.write_ocr({ slug: toSlug, file: toFile, json });
      return true;
    },
  };

  const run = (command, args) => {
    const message = failures.get(command)?.shift();
    if (message !== undefined) throw new Error(message);
    return commands[command](args);
  };

  const bridge = {
    core: {
      async invoke(command, args) {
        // A project text given as UTF-8 bytes is recorded as the text the host writes; bytes
        // that are not UTF-8 fail as the host refuses them.
        if (command === 'write_project' && args.json instanceof Uint8Array) {
          args = { ...args, json: new TextDecoder('utf-8', { fatal: true }).decode(args.json) };
        }
        calls.push({ command, args });
        const gate = holds.get(command)?.shift();
        if (gate) await gate;
        else await Promise.resolve();
        return run(command, args);
      },
    },
    dialog: {
      async open(options) {
        dialogCalls.push(options);
        return dialogAnswer;
      },
    },
  };

  return {
    bridge,
    calls,
    disk,
    dialogCalls,
    /** Invocations of one command, in order. */
    callsOf: (command) => calls.filter((c) => c.command === command).map((c) => c.args),
    /** Makes the next invocation of `command` fail with the host message `message`. */
    failNext(command, message) {
      if (!failures.has(command)) failures.set(command, []);
      failures.get(command).push(message);
    },
    /** Holds the next invocation of `command` until the returned function is called. */
    hold(command) {
      let release;
      const gate = new Promise((resolve) => (release = resolve));
      if (!holds.has(command)) holds.set(command, []);
      holds.get(command).push(gate);
      return release;
    },
    /** What the folder dialog answers next. */
    answerDialog(value) {
      dialogAnswer = value;
    },
    /** Puts a project file on disk directly. */
    seed(slug, data) {
      folder(slug).json = typeof data === 'string' ? data : JSON.stringify(data);
    },
    /** The parsed project.json of a folder. */
    read(slug) {
      return JSON.parse(disk.get(slug).json);
    },
  };
}
