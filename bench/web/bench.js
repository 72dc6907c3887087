// Times the page's module phase by phase on the files the driver serves
// (files/0, files/1, ...), each rendered once in the order given, as the page
// renders a batch, then each rendered `warm` times in a row; and the peer on
// the same bytes. Results in window.benchResult.
'use strict';

window.benchResult = null;
// The format by its name in the host's format table.
const FORMAT = 'html';
const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
// A turn of the browser, as page.js takes one: a message to the page itself.
const nextTurn = () => new Promise((resolve) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve();
  channel.port2.postMessage(0);
});

// The module as page.js loads it: render_step through JSPI's wrapper.
let renderStep = null;
function loadModule() {
  return createMsgviewModule({
    instantiateWasm(imports, receive) {
      imports.env.msgview_yield = new WebAssembly.Suspending(nextTurn);
      WebAssembly.instantiate(fromBase64(msgviewWasm), imports).then(({ instance, module }) => {
        renderStep = window.direct ? instance.exports.render_step
          : WebAssembly.promising(instance.exports.render_step);
        receive(instance, module);
      });
      return {};
    },
  });
}

async function renderOnce(m, bytes, phases) {
  const step = (r) => renderStep(r, 0);
  let t = performance.now();
  const mark = (name) => {
    const now = performance.now();
    phases[name] = (phases[name] || 0) + now - t;
    t = now;
  };
  const data = m._malloc(Math.max(bytes.length, 1));
  const sizeAt = m._malloc(4);
  const none = m._malloc(1);
  m.HEAPU8[none] = 0;
  const format = m._malloc(FORMAT.length + 1);
  m.stringToUTF8(FORMAT, format, FORMAT.length + 1);
  m.HEAPU8.set(bytes, data);
  mark('copy');
  const render = m._render_begin_embedded(data, bytes.length, none, format, none);
  mark('begin');
  let html = '';
  if (render !== 0) {
    const status = await step(render);
    mark('read');
    const at = m._render_output(render, sizeAt);
    const size = m.HEAPU32[sizeAt >> 2];
    html = new TextDecoder().decode(m.HEAPU8.subarray(at, at + size));
    mark('output');
    m._render_end(render);
    mark('end');
    if (status !== 1) html = '';
  }
  m._free(format);
  m._free(none);
  m._free(sizeAt);
  m._free(data);
  mark('free');
  return html;
}

async function run(config) {
  const files = [];
  for (let i = 0; i < config.count; ++i) {
    files.push(new Uint8Array(await (await fetch(`files/${i}`)).arrayBuffer()));
  }
  const result = { once: [], warm: [], peer: [], load: 0 };
  let t = performance.now();
  const m = await loadModule();
  result.load = performance.now() - t;
  const warmUp = msgviewWarmUp.map(fromBase64);
  t = performance.now();
  for (let i = 0; i < config.warmUp; ++i) {
    await renderOnce(m, warmUp[i % warmUp.length], {});
    if (i % 5 === 4) await nextTurn();
  }
  result.warmUpMs = performance.now() - t;
  await nextTurn();
  // Round 0 is what the page does: each file once; later rounds go over the
  // same files again, in the same order.
  result.rounds = [];
  for (let round = 0; round < (config.rounds || 1); ++round) {
    const totals = [];
    for (const bytes of files) {
      const phases = {};
      const start = performance.now();
      const html = await renderOnce(m, bytes, phases);
      phases.total = performance.now() - start;
      phases.outBytes = html.length;
      if (round === 0) result.once.push(phases);
      totals.push(phases.total);
      if (!config.noTurns) await nextTurn();
    }
    result.rounds.push(totals);
  }
  if (config.peer) {
    // The peer's own page does no warm-up; with peerWarmUp it parses the
    // page's warm-up messages that many times first, as the page renders them.
    for (let i = 0; i < (config.peerWarmUp || 0); ++i) {
      try {
        new MsgReaderPeer(warmUp[i % warmUp.length].slice().buffer).getFileData();
      } catch (e) { /* as below */ }
      if (i % 20 === 19) await nextTurn();
    }
    for (const bytes of files) {
      const start = performance.now();
      try {
        new MsgReaderPeer(bytes.buffer.slice(0)).getFileData();
      } catch (e) { /* timed all the same */ }
      result.peer.push(performance.now() - start);
      if (!config.noTurns) await nextTurn();
    }
  }
  for (const bytes of files) {
    const times = [];
    for (let k = 0; k < config.warm; ++k) {
      const start = performance.now();
      await renderOnce(m, bytes, {});
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    result.warm.push(times[times.length >> 1]);
    await nextTurn();
  }
  window.benchResult = result;
}
