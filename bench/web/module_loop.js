// The page's module in Node, without a browser: every file rendered as html
// in turn, ROUNDS times, through the calls page.js makes (render_step called
// directly, the yield an import that returns at once). Prints the median and
// the least milliseconds of a round (the first 20 rounds left out) and the
// bytes of html one round gives. Steadier than page_bench.py for comparing
// two builds of the module on the same files: run them in turn.
//
//   node bench/web/module_loop.js WASM_BUILD/web ROUNDS FILE...
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [dir, roundsText, ...files] = process.argv.slice(2);
const rounds = Number(roundsText);
if (!dir || !(rounds > 20) || files.length === 0) {
  console.error('usage: module_loop.js WASM_BUILD/web ROUNDS(>20) FILE...');
  process.exit(2);
}
// The format by its name in the host's format table.
const FORMAT = 'html';
// msgview-wasm.js declares the module's bytes as a global, for the page.
const scope = {};
vm.createContext(scope);
vm.runInContext(fs.readFileSync(path.join(dir, 'msgview-wasm.js'), 'utf8'), scope);
const wasm = Uint8Array.from(Buffer.from(vm.runInContext('msgviewWasm', scope), 'base64'));
const createModule = require(path.resolve(dir, 'msgview-module.js'));

let renderStep = null;
createModule({
  instantiateWasm(imports, receive) {
    imports.env.msgview_yield = () => 0;
    WebAssembly.instantiate(wasm, imports).then(({ instance, module }) => {
      renderStep = instance.exports.render_step;
      receive(instance, module);
    });
    return {};
  },
}).then((m) => {
  const inputs = files.map((file) => new Uint8Array(fs.readFileSync(file)));
  let bytes = 0;
  const format = m._malloc(FORMAT.length + 1);
  m.stringToUTF8(FORMAT, format, FORMAT.length + 1);
  const render = (input) => {
    const data = m._malloc(Math.max(input.length, 1));
    const sizeAt = m._malloc(4);
    const none = m._malloc(1);
    m.HEAPU8[none] = 0;
    m.HEAPU8.set(input, data);
    const r = m._render_begin_embedded(data, input.length, none, format, none);
    if (r !== 0) {
      renderStep(r, 0);
      m._render_output(r, sizeAt);
      bytes += m.HEAPU32[sizeAt >> 2];
      m._render_end(r);
    }
    m._free(none);
    m._free(sizeAt);
    m._free(data);
  };
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const start = performance.now();
    for (const input of inputs) render(input);
    times.push(performance.now() - start);
  }
  const kept = times.slice(20).sort((a, b) => a - b);
  console.log(`${dir}: ${inputs.length} files, median ${kept[kept.length >> 1].toFixed(3)} ms ` +
              `a round, least ${kept[0].toFixed(3)} ms, ${bytes / rounds} bytes of html`);
});
