// The page around the WebAssembly module: files from the picker or dropped on
// the page, each rendered by the filter and the host as msgview -f html
// renders it, in steps so that a large message leaves the page responsive.
'use strict';

(() => {
  const FORMAT_HTML = 1;
  // Output bytes after which a step ends at the next field boundary and the
  // browser gets its turn.
  const STEP_BUDGET = 256 * 1024;

  // The module comes embedded (msgview-wasm.js): the loader fetches nothing.
  const modulePromise = createMsgviewModule({
    wasmBinary: Uint8Array.from(atob(msgviewWasm), (c) => c.charCodeAt(0)),
  });
  const list = document.getElementById('messages');
  const picker = document.getElementById('picker');
  const drop = document.getElementById('drop');

  // One render at a time: the module is single-threaded and its state lives
  // between steps.
  let queue = Promise.resolve();
  function renderFiles(files) {
    for (const file of Array.from(files)) {
      const section = document.createElement('section');
      section.className = 'message';
      section.dataset.state = 'waiting';
      const heading = document.createElement('h2');
      heading.textContent = file.name;
      section.append(heading);
      list.append(section);
      queue = queue.then(() => renderInto(file, section));
    }
  }

  const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

  // Copies `text` into the module's memory, zero-terminated.
  function moduleString(m, text) {
    const size = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(size);
    m.stringToUTF8(text, at, size);
    return at;
  }

  // Renders `file` in steps; the text of the whole output, or throws the
  // line msgview prints for a file it cannot render.
  async function renderMessage(m, file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const data = m._malloc(Math.max(bytes.length, 1));
    const name = moduleString(m, file.name);
    const sizeAt = m._malloc(4);
    let render = 0;
    try {
      m.HEAPU8.set(bytes, data);
      render = m._render_begin(data, bytes.length, FORMAT_HTML, name);
      if (render === 0) throw new Error(`${file.name}: ${m.UTF8ToString(m._render_error())}`);
      const decoder = new TextDecoder('utf-8');
      const parts = [];
      for (;;) {
        const status = m._render_step(render, STEP_BUDGET);
        if (status < 0) throw new Error(`${file.name}: ${m.UTF8ToString(m._render_error())}`);
        const at = m._render_output(render, sizeAt);
        const size = m.HEAPU32[sizeAt >> 2];
        parts.push(decoder.decode(m.HEAPU8.subarray(at, at + size), { stream: status === 0 }));
        if (status === 1) return parts.join('');
        await nextTurn();
      }
    } finally {
      if (render !== 0) m._render_end(render);
      m._free(sizeAt);
      m._free(name);
      m._free(data);
    }
  }

  // The host's page goes into a frame made from the string: sandboxed
  // without allow-scripts, so nothing in it can run, and under this page's
  // policy. allow-same-origin only lets this page measure its height.
  function show(section, html) {
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-same-origin');
    frame.setAttribute('referrerpolicy', 'no-referrer');
    frame.title = section.firstChild.textContent;
    frame.addEventListener('load', () => {
      const doc = frame.contentDocument;
      if (doc && doc.documentElement) {
        frame.style.height = `${doc.documentElement.scrollHeight + 4}px`;
      }
    });
    frame.srcdoc = html;
    section.append(frame);
    // Attachment downloads go here: once the host lists attachments, a Blob
    // URL made from the bytes the filter names becomes each entry's link.
  }

  function showError(section, line) {
    const p = document.createElement('p');
    p.className = 'error';
    p.textContent = line;
    section.append(p);
  }

  async function renderInto(file, section) {
    const m = await modulePromise;
    const start = performance.now();
    section.dataset.state = 'rendering';
    try {
      const html = await renderMessage(m, file);
      section.dataset.ms = (performance.now() - start).toFixed(2);
      show(section, html);
      section.dataset.state = 'done';
    } catch (error) {
      showError(section, error.message);
      section.dataset.state = 'error';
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
