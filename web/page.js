// The page around the WebAssembly module: files from the picker or dropped on
// the page, each rendered by the filter and the host as msgview -f html
// renders it, in steps so that a large message leaves the page responsive.
'use strict';

(() => {
  // The format, by its name in the host's format table (as msgview -f names it).
  const FORMAT = 'html';
  // AttachmentRecord's method and flags (msgfilter/extended.h).
  const ATTACH_EMBEDDED_MESSAGE = 5;
  const ATTACH_HAS_DATA = 0x4;
  // Output bytes after which a step ends at the next field boundary and the
  // browser gets its turn.
  const STEP_BUDGET = 256 * 1024;

  // The browser's next turn: a message to the page itself, which, unlike a
  // timer nested a few deep, is not held back for 4 ms.
  const turns = new MessageChannel();
  const waiting = [];
  turns.port1.onmessage = () => waiting.shift()();
  const nextTurn = () => new Promise((resolve) => {
    waiting.push(resolve);
    turns.port2.postMessage(0);
  });

  // The module comes embedded (msgview-wasm.js): the loader fetches nothing.
  // Where the browser can suspend a call into WebAssembly (JSPI), the
  // module's yield (glue.cpp's msgview_yield, every megabyte of output) waits
  // for the browser's next turn, and render_step is called through a wrapper
  // that returns a promise; elsewhere the yield returns at once and a step
  // runs to its end in one turn.
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const canSuspend = typeof WebAssembly.Suspending === 'function'
    && typeof WebAssembly.promising === 'function';
  let renderStep = null;
  let failed = null;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  const loaded = createMsgviewModule({
    instantiateWasm(imports, receive) {
      if (canSuspend) imports.env.msgview_yield = new WebAssembly.Suspending(nextTurn);
      WebAssembly.instantiate(fromBase64(msgviewWasm), imports).then(({ instance, module }) => {
        const step = instance.exports.render_step;
        renderStep = canSuspend ? WebAssembly.promising(step) : step;
        receive(instance, module);
      }).catch(failed);
      return {};
    },
  });
  const modulePromise = Promise.race([loaded, failure]);
  // Renders of the built-in messages (msgviewWarmUp: the examples and a
  // message with every part the page renders) once the module is loaded, as
  // a file of the user's is rendered, for a few milliseconds per turn of the
  // browser, their output dropped. The browser runs a module's functions,
  // and the page's own, unoptimized at first and compiles the ones that have
  // run for a while fully: without this the user's first messages render at
  // a third of the speed.
  const WARM_UP_RENDERS = 1200;
  const WARM_UP_TURN_MS = 4;
  async function warmUp(m) {
    const messages = msgviewWarmUp.map((text) => fromBase64(text).buffer);
    const timing = { render: 0 };
    let turn = performance.now();
    for (let i = 0; i < WARM_UP_RENDERS && messages.length > 0; ++i) {
      const job = {
        file: { name: 'warm-up.msg' }, path: '',
        bytes: Promise.resolve(messages[i % messages.length]),
      };
      await renderMessage(m, job, timing);
      if (performance.now() - turn >= WARM_UP_TURN_MS) {
        await nextTurn();
        turn = performance.now();
      }
    }
  }
  const list = document.getElementById('messages');
  const picker = document.getElementById('picker');
  const drop = document.getElementById('drop');

  // The messages to render, in order, one at a time: the module is
  // single-threaded and its state lives between steps. The warm-up goes
  // first; a module that cannot start is reported with each message.
  const ready = modulePromise.then(async (m) => {
    await warmUp(m);
    // For whoever drives the page: the warm-up is over.
    window.msgviewWarmedUp = true;
    return m;
  });
  const jobs = [];
  let pumping = false;
  // Files whose bytes are read ahead of their render, at most so many and
  // so many bytes (but always the next one).
  const READ_AHEAD = 32;
  const READ_AHEAD_BYTES = 32 << 20;
  // Messages rendered one after the other within a turn of the browser, up
  // to this many milliseconds: a batch of files renders with the module's
  // code and data at hand, and their frames are made together after it.
  const TURN_MS = 8;
  function enqueue(file, section, path) {
    jobs.push({ file, section, path, bytes: null });
    if (!pumping) pump();
  }
  async function pump() {
    pumping = true;
    let turn = performance.now();
    const batch = [];
    while (jobs.length > 0) {
      // The next files are read together, and rendered once all are read.
      let bytes = 0;
      const reads = [];
      for (const job of jobs.slice(0, READ_AHEAD)) {
        if (reads.length > 0 && bytes + job.file.size > READ_AHEAD_BYTES) break;
        bytes += job.file.size;
        if (job.bytes === null) {
          job.bytes = job.file.arrayBuffer();
          // A file that cannot be read fails its own render.
          job.bytes.catch(() => {});
        }
        reads.push(job.bytes);
      }
      if (batch.length === 0) await Promise.allSettled(reads);
      batch.push(await renderInto(jobs.shift()));
      if (jobs.length === 0 || performance.now() - turn >= TURN_MS) {
        for (const display of batch.splice(0)) display();
        await nextTurn();
        turn = performance.now();
      }
    }
    pumping = false;
  }
  function newSection(title) {
    const section = document.createElement('section');
    section.className = 'message';
    section.dataset.state = 'waiting';
    const heading = document.createElement('h2');
    heading.textContent = title;
    section.append(heading);
    return section;
  }
  function renderFiles(files) {
    for (const file of Array.from(files)) {
      const section = newSection(file.name);
      list.append(section);
      enqueue(file, section, '');
    }
  }
  // An embedded message of `file` (its storage at `path`), shown as a
  // message of its own after the one it is attached to.
  function renderEmbedded(file, path, title, after) {
    const section = newSection(title);
    section.classList.add('embedded');
    after.after(section);
    enqueue(file, section, path);
  }

  // A page of more output than this shows its body in parts (showLarge).
  const LARGE_OUTPUT = 1 << 20;
  // Characters of the body per part, and so per turn of the browser.
  const PART_SIZE = 256 * 1024;
  // Where the host's page holds the body text, and what follows it.
  const BODY_OPEN = '<div class="body">';
  const FRAME_SANDBOX = 'allow-same-origin allow-popups allow-popups-to-escape-sandbox';
  const BODY_CLOSE = '</div>\n</body>';

  // The output's decoder, shared by the renders (one at a time): a render
  // that fails leaves it with the start of a character, dropped by the
  // closing decode of renderMessage.
  const decoder = new TextDecoder('utf-8');

  // Copies `text` into the module's memory, zero-terminated.
  function moduleString(m, text) {
    const size = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(size);
    m.stringToUTF8(text, at, size);
    return at;
  }

  // What the filter announced of the attachments of an open render: each
  // entry's text, file name and data path, and for one with a data stream
  // its bytes as the host copied them from the storage (a Blob is made of
  // them when the download is asked for).
  function attachmentsOf(m, render, sizeAt) {
    const entries = [];
    const count = m._render_attachment_count(render);
    for (let i = 0; i < count; ++i) {
      const text = (which) => m.UTF8ToString(m._render_attachment_text(render, i, which));
      const entry = {
        text: text(0), fileName: text(1), path: text(2),
        method: m._render_attachment_method(render, i),
        flags: m._render_attachment_flags(render, i), data: null,
      };
      const at = m._render_attachment_data(render, i, sizeAt);
      if (at !== 0) {
        const size = m.HEAPU32[sizeAt >> 2];
        entry.data = m.HEAPU8.slice(at, at + size);
      }
      entries.push(entry);
    }
    return entries;
  }

  // Renders `file` (or the message embedded in it at `path`) in steps; the
  // text of the whole output and its attachments, or throws the line
  // msgview prints for a file it cannot render. timing.render gets the
  // milliseconds spent in the module, the browser's turns between steps left
  // out. The render ends at once, so that the next one reuses its memory.
  async function renderMessage(m, { file, path, bytes: read }, timing) {
    const bytes = new Uint8Array(await read);
    let started = performance.now();
    const data = m._malloc(Math.max(bytes.length, 1));
    const name = moduleString(m, file.name);
    const where = moduleString(m, path);
    const format = moduleString(m, FORMAT);
    const sizeAt = m._malloc(4);
    let render = 0;
    try {
      m.HEAPU8.set(bytes, data);
      render = m._render_begin_embedded(data, bytes.length, where, format, name);
      if (render === 0) throw new Error(`${file.name}: ${m.UTF8ToString(m._render_error())}`);
      const parts = [];
      for (;;) {
        // The module may give the browser its turn within a step too (it
        // yields every megabyte of output), so a step may be asynchronous.
        const status = await renderStep(render, STEP_BUDGET);
        if (status < 0) throw new Error(`${file.name}: ${m.UTF8ToString(m._render_error())}`);
        const at = m._render_output(render, sizeAt);
        const size = m.HEAPU32[sizeAt >> 2];
        parts.push(decoder.decode(m.HEAPU8.subarray(at, at + size), { stream: status === 0 }));
        if (status === 1 || status === 2) {
          // 2: damaged part-way; the output ends with the damage line after
          // what was rendered, and msgview's error line goes with it.
          const html = parts.join('');
          const damage = status === 2 ? `${file.name}: ${m.UTF8ToString(m._render_error())}` : null;
          timing.render += performance.now() - started;
          return { html, attachments: attachmentsOf(m, render, sizeAt), damage };
        }
        timing.render += performance.now() - started;
        await nextTurn();
        started = performance.now();
      }
    } catch (error) {
      decoder.decode();
      throw error;
    } finally {
      if (render !== 0) m._render_end(render);
      m._free(sizeAt);
      m._free(format);
      m._free(where);
      m._free(name);
      m._free(data);
    }
  }

  // The host's page goes into a frame made from the string: sandboxed
  // without allow-scripts, so nothing in it can run, and under this page's
  // policy and the page's own (a formatted body's page carries one: no
  // script, nothing from the network, images from data: only).
  // allow-same-origin only lets this page measure its height; allow-popups
  // and allow-popups-to-escape-sandbox let a link of the body open in a tab
  // of its own (the host writes each with target _blank and rel noopener
  // noreferrer), outside this sandbox, as a page the person chose to open.
  // Resolves once the frame has loaded its page; the frame takes the page's
  // height unless `fit` is false.
  function show(section, html, fit = true) {
    return new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', FRAME_SANDBOX);
      frame.setAttribute('referrerpolicy', 'no-referrer');
      frame.title = section.firstChild.textContent;
      frame.addEventListener('load', () => {
        const doc = frame.contentDocument;
        if (fit && doc && doc.documentElement) {
          frame.style.height = `${doc.documentElement.scrollHeight + 4}px`;
        }
        resolve();
      }, { once: true });
      frame.srcdoc = html;
      section.append(frame);
    });
  }

  // The attachments below the frame, in this page's own document (the
  // frame runs no scripts, and its page stays as the host renders it): the
  // filter's text of each entry, as text, with a download link for one
  // whose data the host read, and a button that opens an embedded message
  // as a message of its own.
  function showAttachments(section, file, entries) {
    if (entries.length === 0) return;
    const box = document.createElement('ul');
    box.className = 'attachments';
    entries.forEach((entry, index) => {
      const item = document.createElement('li');
      item.append(document.createTextNode(entry.text || `attachment ${index + 1}`));
      if (entry.data !== null) {
        const link = document.createElement('a');
        link.textContent = 'download';
        link.download = entry.fileName || `attachment-${index + 1}`;
        link.href = '#';
        // The Blob URL lives from the click until the download has taken
        // the data: it is revoked a minute later, and a new click makes a
        // new one.
        link.addEventListener('click', () => {
          const url = URL.createObjectURL(new Blob([entry.data], { type: 'application/octet-stream' }));
          link.href = url;
          setTimeout(() => {
            URL.revokeObjectURL(url);
            if (link.href === url) link.href = '#';
          }, 60000);
        });
        item.append(' ', link);
      } else if (entry.method === ATTACH_EMBEDDED_MESSAGE && (entry.flags & ATTACH_HAS_DATA)
                 && entry.path !== '') {
        const open = document.createElement('button');
        open.type = 'button';
        open.textContent = 'open';
        const title = `${section.firstChild.textContent} \u203a ${entry.text || 'embedded message'}`;
        open.addEventListener('click', () => renderEmbedded(file, entry.path, title, section));
        item.append(' ', open);
      }
      box.append(item);
    });
    section.append(box);
  }

  // Where a part of the escaped `text` that starts at `at` ends, near
  // `limit`: after a line end if there is one, never inside a character
  // reference or between the halves of a surrogate pair.
  function cutPoint(text, at, limit) {
    if (limit >= text.length) return text.length;
    const line = text.lastIndexOf('\n', limit - 1);
    if (line >= at) return line + 1;
    const amp = text.lastIndexOf('&', limit - 1);
    if (amp > at && text.lastIndexOf(';', limit - 1) < amp) return amp;
    const unit = text.charCodeAt(limit - 1);
    return unit >= 0xd800 && unit < 0xdc00 ? limit - 1 : limit;
  }

  // A large page: laying out megabytes of text in one go would stop the
  // page for seconds. The frame gets the host's page with its body emptied,
  // at a fixed height, then the body text in parts of its own, each of which
  // the browser lays out only when it is scrolled into view. The parts are
  // text: each piece of the host's escaped body is turned back into text by
  // an inert parser (DOMParser runs nothing and loads nothing) and added as a
  // text node.
  async function showLarge(section, html) {
    const open = html.indexOf(BODY_OPEN);
    const close = html.lastIndexOf(BODY_CLOSE);
    if (open < 0 || close < open) return show(section, html);
    const start = open + BODY_OPEN.length;
    const body = html.slice(start, close);
    section.classList.add('large');
    await show(section, html.slice(0, start) + html.slice(close), false);
    const frameDoc = section.querySelector('iframe').contentDocument;
    const target = frameDoc.querySelector('div.body');
    const parser = new DOMParser();
    for (let at = 0; at < body.length;) {
      const end = cutPoint(body, at, at + PART_SIZE);
      const piece = parser.parseFromString(`<div>${body.slice(at, end)}</div>`, 'text/html');
      const part = frameDoc.createElement('div');
      part.style.contentVisibility = 'auto';
      part.style.containIntrinsicSize = 'auto 40em';
      part.textContent = piece.body.firstChild.textContent;
      target.append(part);
      at = end;
      await nextTurn();
    }
  }

  // The line as msgview prints it: control characters as \xHH, so that a
  // file name cannot break the line.
  function printable(line) {
    return line.replace(/[\x00-\x1f\x7f]/g,
      (c) => `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}`);
  }

  function showError(section, line) {
    const p = document.createElement('p');
    p.className = 'error';
    p.textContent = printable(line);
    section.append(p);
  }

  // Renders the job's message; returns what shows it in its section (the
  // frame, or the error line), to be called once the batch is rendered. The
  // section is done once its frame has loaded.
  async function renderInto(job) {
    const { file, section } = job;
    const start = performance.now();
    const timing = { render: 0 };
    section.dataset.state = 'rendering';
    const failedWith = (error) => {
      showError(section, error.message);
      section.dataset.state = 'error';
    };
    try {
      let m;
      try {
        m = await ready;
      } catch (error) {
        throw new Error(`${file.name}: the viewer could not start: ${error.message || error}`);
      }
      const { html, attachments, damage } = await renderMessage(m, job, timing);
      section.dataset.ms = (performance.now() - start).toFixed(2);
      section.dataset.renderMs = timing.render.toFixed(3);
      return () => {
        const shown = html.length > LARGE_OUTPUT ? showLarge(section, html) : show(section, html);
        shown.then(() => {
          showAttachments(section, file, attachments);
          if (damage !== null) showError(section, damage);
          section.dataset.state = damage !== null ? 'damaged' : 'done';
        }, failedWith);
      };
    } catch (error) {
      return () => failedWith(error);
    }
  }

  picker.addEventListener('change', () => {
    renderFiles(picker.files);
    picker.value = '';
  });
  for (const type of ['dragenter', 'dragover']) {
    document.addEventListener(type, (event) => {
      event.preventDefault();
      drop.classList.add('over');
    });
  }
  document.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    renderFiles(event.dataTransfer.files);
  });
})();
