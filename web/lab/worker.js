// The lab's worker: the compiler, the learner's module and the program's own
// run here, never on the page's thread. Messages in: {type: 'load'},
// {type: 'check', program, source, values}; out: 'progress', 'loaded',
// 'built' (the diagnostics), 'checked' (the verdicts), 'failed'.
/* global MorvuLab, morvuLabSources */
'use strict';
importScripts('sources.js', 'words.js', 'lab.js');

var compiler = null, harnessCache = {}, ownModules = {};

function loadCompiler() {
  if (compiler) return compiler;
  var t0 = performance.now();
  compiler = Promise.all([import('./compiler/bundle.js'), import('./compiler.mjs')])
    .then(function (loaded) {
      var c = loaded[1].wrap(loaded[0].runClang, loaded[0].runLLVM, function (event) {
        postMessage({type: 'progress', done: event.doneLength, total: event.totalLength});
      });
      // The first run fetches and compiles the compiler's module and files.
      return c.cc(['--version'], {}).then(function () {
        postMessage({type: 'loaded', time: performance.now() - t0});
        return c;
      });
    });
  return compiler;
}

// The program's own module, from the site beside the lab, with the entry
// the page's "list of your own" uses.
function ownModule(program) {
  if (!ownModules[program]) {
    importScripts('../' + program + '.js');
    ownModules[program] = fetch('../' + program + '.wasm')
      .then(function (r) { return r.arrayBuffer(); })
      .then(function (wasm) { return self[program]({wasmBinary: new Uint8Array(wasm)}); });
  }
  return ownModules[program];
}

function check(message) {
  var t0 = performance.now();
  return loadCompiler().then(function (c) {
    return MorvuLab.build(c.cc, morvuLabSources, message.program, message.source, harnessCache)
      .then(function (built) {
        var compiled = performance.now() - t0;
        postMessage({type: 'built', ok: built.ok, diagnostics: built.diagnostics, stderr: built.stderr,
                     time: compiled, timings: built.timings});
        if (!built.ok) return;
        var codeOffset = MorvuLab.codeOffset(built.wasm);
        var locate = function (offsets) {
          if (!offsets || offsets.length === 0) return null;
          return c.symbolize(built.wasm, offsets, codeOffset).then(function (text) {
            return MorvuLab.firstInFile(text, built.file);
          });
        };
        return ownModule(message.program).then(function (own) {
          return MorvuLab.check(built, own, message.values, locate);
        }).then(function (results) {
          postMessage({type: 'checked', results: results, time: performance.now() - t0,
                       compiled: compiled});
        });
      });
  });
}

onmessage = function (event) {
  var message = event.data;
  var done = message.type === 'load' ? loadCompiler() : check(message);
  Promise.resolve(done).catch(function (error) {
    postMessage({type: 'failed', error: String(error && error.stack || error)});
  });
};
