// The lab's worker: the compiler, the learner's module and the program's own
// run here, never on the page's thread. Messages in: {type: 'load'},
// {type: 'check', program, source, values}, {type: 'step', program, source,
// values}; out: 'progress', 'loaded', 'built' (the diagnostics), 'checked'
// (the verdicts), 'stepped' (the steps of a list, after a check its first
// failing one), 'failed'.
/* global MorvuLab, MorvuLabSteps, morvuLabSources */
'use strict';
importScripts('step_source.js', 'step_table.js', 'step_reader.js', 'sources.js', 'words.js', 'lab.js',
              'lab_steps.js');

var compiler = null, harnessCache = {}, ownModules = {}, stepped = null;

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
          // The step view on the first list that differs.
          var failing = results.filter(function (r) { return !r.same && !r.refused; })[0];
          if (failing) return step({program: message.program, source: message.source, values: failing.values,
                                    list: failing.name, id: message.id}, c);
        });
      });
  });
}

// The learner's operation stepped on a list, its stepped module built once
// for the same code.
function step(message, loaded) {
  var t0 = performance.now();
  return Promise.resolve(loaded || loadCompiler()).then(function (c) {
    var same = stepped && stepped.program === message.program && stepped.source === message.source;
    var built = same ? Promise.resolve(stepped.built)
      : MorvuLabSteps.buildStepped(c.cc, morvuLabSources, message.program, message.source, harnessCache);
    return built.then(function (b) {
      if (!b.ok) {
        postMessage({type: 'built', ok: false, diagnostics: b.diagnostics, stderr: b.stderr, unstepped: b.unstepped,
                     time: performance.now() - t0});
        return;
      }
      stepped = {program: message.program, source: message.source, built: b};
      var built = performance.now() - t0;
      var locate = function (offsets) {
        if (!offsets || offsets.length === 0) return null;
        return c.symbolize(b.wasm, offsets, MorvuLab.codeOffset(b.wasm)).then(function (text) {
          return MorvuLab.firstInFile(text, b.file);
        });
      };
      return MorvuLabSteps.stepLearner(b, message.values, locate).then(function (run) {
        postMessage({type: 'stepped', id: message.id, list: message.list || 'your list', values: message.values,
                     steps: run.steps, header: run.header, unfinished: run.unfinished, stopped: run.stopped,
                     table: b.table, built: built, timings: same ? null : b.timings,
                     time: performance.now() - t0});
      });
    });
  });
}

onmessage = function (event) {
  var message = event.data;
  var done = message.type === 'load' ? loadCompiler() : message.type === 'step' ? step(message) : check(message);
  Promise.resolve(done).catch(function (error) {
    postMessage({type: 'failed', error: String(error && error.stack || error)});
  });
};
