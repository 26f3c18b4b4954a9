// "Write it yourself": a learner's operation compiled by a real C++ compiler,
// linked with the lab's harness (the lists built by the web modules' own
// entry, web/own_list.cpp, over the watched heap of lab_heap.cpp) and checked
// against the program's own compiled operation on the same lists. Shared by
// the page's worker (worker.js) and Node.js (check.mjs); the caller
// gives the compiler and the program's module, this file does the rest, and
// words.js says what it found.
// The sources it compiles come from the build (lab/sources.js): the
// project's own headers and operation files, as they are.
(function (root) {
  'use strict';

  // Every run stops after this many edges of the learner's code: a walk of
  // the longest list takes a few tens of thousands.
  var STEP_CAP = 2000000;
  var words = typeof module === 'object' && module.exports ? require('./words.js') : root.MorvuLabWords;
  var SLOT = {NEVER: 0, LIVE: 1, RELEASED: 2};

  var common = ['--target=wasm32-wasi', '-std=c++20', '-fno-exceptions', '-fno-rtti',
                '-fno-color-diagnostics', '-I.'];
  // The learner's file: unoptimised with its lines, warnings on, a call
  // before every access through a pointer and at every edge.
  var learnerFlags = common.concat(['-O0', '-g', '-Wall', '-Wextra',
    '-Xclang', '-fsanitize=address', '-mllvm', '-asan-instrumentation-with-call-threshold=0',
    '-mllvm', '-asan-globals=0', '-mllvm', '-asan-stack=0',
    '-fsanitize-coverage=trace-pc-guard']);
  var harnessFlags = common.concat(['-O1', '-ffreestanding']);
  var exportsWanted = ['morvu_own_value_size', 'morvu_own_next_offset', 'morvu_own_header',
                       'morvu_own_build', 'morvu_own_operate', 'morvu_own_head',
                       'lab_pool', 'lab_slot_size', 'lab_slots_used', 'lab_slots', 'lab_states',
                       'lab_unset_next', 'lab_steps', 'lab_start', 'lab_values',
                       'lab_values_most', '__wasm_call_ctors'];
  var linkFlags = ['--target=wasm32-wasi', '-nostdlib', '-Wl,--no-entry',
                   '-Wl,--global-base=4096', '-Wl,-z,stack-size=262144']
    .concat(exportsWanted.map(function (name) { return '-Wl,--export=' + name; }));

  // The lists every check runs, beside the learner's own: the empty list,
  // one element of each sign, the width's edges, and a mixed one.
  function checkLists(size) {
    var low = size === 1 ? -128 : -2147483648, high = size === 1 ? 127 : 2147483647;
    return [
      {name: 'the empty list', values: []},
      {name: 'one element', values: [5]},
      {name: 'one negative element', values: [-5]},
      {name: 'the edge values', values: [low, high, 0, -1, 1, low]},
      {name: 'a progression', values: [1, 3, 5, 7]},
      {name: 'a mixed list', values: [3, -7, 5, -2, 25, -30, 0, 21, -21, 20, -20]}
    ];
  }

  // The program's exercise from the build's sources: its operation file,
  // header and the operation's signature, which the header declares.
  function exercise(sources, program) {
    var operation = sources.programs[program].operation;
    var header = operation.replace(/\.cpp$/, '.h');
    var text = sources.files[header];
    var signature = /^((?:void|bool|int)\s+\w+\(PNode& \w+\)(?: noexcept)?);/m.exec(text);
    var space = /^namespace (morvu::\w+) \{/m.exec(text);
    if (!signature || !space) throw new Error(header + ': no operation on a PNode& found');
    return {operation: operation, header: header, signature: signature[1], space: space[1],
            own: sources.files[operation]};
  }

  // The editor's first text: the signature with an empty body.
  function emptyText(sources, program) {
    var e = exercise(sources, program);
    return '#include "' + e.header + '"\n\n#include "list/nodes/node_heap.h"\n\n' +
      'namespace ' + e.space + ' {\n\n' + e.signature.replace(/;$/, '') + ' {\n' +
      (/^bool /.test(e.signature) ? '  return false;\n' : '') + '}\n\n}  // namespace ' +
      e.space + '\n';
  }

  // clang's diagnostics of one file, each at its line and column.
  function diagnostics(text, file) {
    var found = [], re = /^([^:\n]+):(\d+):(\d+): (warning|error|fatal error|note): (.*)$/gm, m;
    while ((m = re.exec(text)) !== null) {
      found.push({file: m[1], line: +m[2], column: +m[3], kind: m[4], message: m[5],
                  own: m[1] === file});
    }
    return found;
  }

  // Compiles and links the learner's source. cc(args, files) runs clang++
  // and resolves to {files, stderr, ok}. The harness's objects are compiled
  // once a program and kept in `cache`.
  function build(cc, sources, program, source, cache) {
    var e = exercise(sources, program);
    var file = e.operation.replace(/^.*\//, 'learner/');
    var files = Object.assign({}, sources.files);
    files[file] = source;
    return buildFile(cc, files, program, file, file, source, cache, {}, []);
  }

  // Compiles `compiled` (the learner's file `file`, or a copy of it that
  // names it) and links it with the harness.
  function buildFile(cc, files, program, compiled, file, source, cache, timings, extra) {
    var t0 = now();
    var harness = cache[program] ? Promise.resolve(cache[program]) : Promise.all([
      cc(harnessFlags.concat(['-DMORVU_OWN_LIST_' + program, '-c', 'web/own_list.cpp', '-o', 'own.o']),
         files),
      cc(harnessFlags.concat(['-c', 'web/lab/lab_heap.cpp', '-o', 'heap.o']), files)
    ]).then(function (done) {
      done.forEach(function (r) {
        if (!r.ok) throw new Error('the harness does not compile:\n' + r.stderr);
      });
      cache[program] = {'own.o': done[0].files['own.o'], 'heap.o': done[1].files['heap.o']};
      return cache[program];
    });
    return harness.then(function (objects) {
      timings.harness = now() - t0;
      t0 = now();
      return cc(learnerFlags.concat(extra, ['-c', compiled, '-o', 'learner.o']), files).then(function (r) {
        timings.compile = now() - t0;
        var said = diagnostics(r.stderr, file);
        if (!r.ok) return {ok: false, stderr: r.stderr, diagnostics: said, timings: timings};
        t0 = now();
        var linked = {'learner.o': r.files['learner.o'], 'own.o': objects['own.o'],
                      'heap.o': objects['heap.o']};
        return cc(linkFlags.concat(['learner.o', 'own.o', 'heap.o', '-o', 'lab.wasm']), linked)
          .then(function (l) {
            timings.link = now() - t0;
            var stderr = r.stderr + l.stderr;
            if (!l.ok) stderr += linkHint(l.stderr);
            return {ok: l.ok, wasm: l.ok ? l.files['lab.wasm'] : null, stderr: stderr,
                    diagnostics: said.concat(diagnostics(l.stderr, file)), file: file,
                    source: source, timings: timings};
          });
      });
    });
  }

  // What the link lacks, said in the lab's terms: it links no library.
  function linkHint(stderr) {
    if (/undefined symbol: operator (new|delete)/.test(stderr)) {
      return '\nThe lab\'s nodes come from NewNode<TNode>() and go back by DisposeNode(node); ' +
             'new and delete have no heap here.\n';
    }
    if (/undefined symbol/.test(stderr)) {
      return '\nThe lab links no library: only what the headers define inline is there.\n';
    }
    return '';
  }

  function now() {
    return typeof performance === 'object' ? performance.now() : Date.now();
  }

  // The code offsets of the learner's frames when a run was stopped, from the
  // engine's stack: "wasm-function[N]:0xOFFSET".
  function wasmOffsets(stack) {
    var found = [], re = /wasm-function\[\d+\]:0x([0-9a-f]+)/g, m;
    while ((m = re.exec(String(stack))) !== null) found.push(parseInt(m[1], 16));
    return found;
  }

  // The list from Head to its end, told as the lab's heap knows its nodes.
  function readList(x, memory) {
    var view = new DataView(memory.buffer);
    var size = x.morvu_own_value_size(), next = x.morvu_own_next_offset();
    var pool = x.lab_pool(), slotSize = x.lab_slot_size(), slots = x.lab_slots();
    var states = new Uint8Array(memory.buffer, x.lab_states(), slots);
    var unset = x.lab_unset_next() >>> 0;
    function value(at) { return size === 1 ? view.getInt8(at) : view.getInt32(at, true); }
    function slotOf(at) {
      var off = at - pool;
      if (off < 0 || off >= slots * slotSize || off % slotSize !== 0) return -1;
      return off / slotSize;
    }
    var head = x.morvu_own_head() >>> 0;
    var header = x.morvu_own_header() === 1;
    var nodes = [], seen = {}, end = 'nil', from = header ? head : 0;
    var at = header ? (head === 0 ? 0 : view.getUint32(head + next, true)) : head;
    while (at !== 0) {
      if (at === unset) { end = 'unset'; break; }
      var slot = slotOf(at);
      if (slot < 0 || states[slot] === SLOT.NEVER) { end = 'outside'; break; }
      if (states[slot] === SLOT.RELEASED) { end = 'released'; nodes.push({value: value(at), released: true}); break; }
      if (seen[at]) { end = 'loop'; nodes.push({value: value(at), again: true}); break; }
      seen[at] = true;
      nodes.push({value: value(at), address: at, slot: slot});
      from = at;
      at = view.getUint32(at + next, true);
    }
    var kept = {};
    nodes.forEach(function (n) { if (n.slot !== undefined) kept[n.slot] = true; });
    if (header && head !== 0 && slotOf(head) >= 0) kept[slotOf(head)] = true;
    var live = [];
    for (var s = 0; s < x.lab_slots_used(); ++s) {
      if (states[s] === SLOT.LIVE && !kept[s]) live.push({slot: s, value: value(pool + s * slotSize)});
    }
    return {values: nodes.filter(function (n) { return !n.released && !n.again; })
                         .map(function (n) { return n.value; }),
            nodes: nodes, end: end, unlinked: live};
  }

  // One run of the learner's module on a list; never throws for a fault of
  // the learner's code.
  function runLearner(module, values) {
    var stopped = null, x, memory;
    var imports = {env: {lab_fault: function (fault, address, write) {
      var error = new Error('lab fault');
      stopped = {fault: fault, address: address >>> 0, write: write === 1, offsets: wasmOffsets(error.stack)};
      throw error;
    }, lab_step: function () {}, lab_step_value: function () {}, lab_node: function () {}}};
    var instance = new WebAssembly.Instance(module, imports);
    x = instance.exports;
    memory = x.memory;
    x.__wasm_call_ctors();
    if (values.length > x.lab_values_most()) throw new Error('too many values');
    new Int32Array(memory.buffer, x.lab_values(), values.length).set(values);
    x.lab_start(1e15);
    x.morvu_own_build(x.lab_values(), values.length);
    var before = readList(x, memory);
    var usedBefore = x.lab_slots_used();
    x.lab_start(STEP_CAP);
    var result = -1, trap = null;
    try {
      result = x.morvu_own_operate();
    } catch (error) {
      if (!stopped) trap = {message: String(error && error.message || error), offsets: wasmOffsets(error && error.stack)};
    }
    var after = readList(x, memory);
    return {before: before, after: after, result: result, stopped: stopped, trap: trap,
            usedBefore: usedBefore, steps: x.lab_steps(), header: x.morvu_own_header() === 1,
            size: x.morvu_own_value_size(), memory: memory, exports: x};
  }

  // The program's own compiled operation on the same list, through its web
  // module's own entry (its memory read the same way).
  function runOwn(own, values) {
    var bytes = new Uint8Array(Int32Array.from(values).buffer);
    own.ccall('morvu_own_build', 'number', ['array', 'number'], [bytes, values.length]);
    var result = own._morvu_own_operate();
    var view = new DataView(own.HEAPU8.buffer);
    var size = own._morvu_own_value_size(), next = own._morvu_own_next_offset();
    var head = own._morvu_own_head() >>> 0;
    var at = own._morvu_own_header() === 1 ? view.getUint32(head + next, true) : head;
    var list = [];
    while (at !== 0 && list.length <= 2 * values.length + 2) {
      list.push(size === 1 ? view.getInt8(at) : view.getInt32(at, true));
      at = view.getUint32(at + next, true);
    }
    return {values: list, result: result};
  }

  // Checks a built module against the program's own on every list. locate
  // (offsets) resolves to [{line, column}] of the learner's file, or null.
  // Resolves to [{name, values, same, words, mine, own}].
  function check(built, own, extra, locate) {
    var module = new WebAssembly.Module(built.wasm);
    var probe = runLearner(module, []);
    var lists = checkLists(probe.size);
    var edges = checkLists(probe.size)[3].values, low = edges[0], high = edges[1];
    var wide = (extra || []).filter(function (v) { return v < low || v > high; });
    if (wide.length > 0) {
      // Told, not narrowed: both modules would narrow it alike and agree.
      return Promise.resolve([{name: 'your list', values: extra, mine: [], own: [], result: -1,
        ownResult: -1, steps: 0, same: false, refused: true,
        words: ['not run: this program\'s list holds values in ' + low + '..' + high + ', not ' + wide[0]]}]);
    }
    if (extra && extra.length > 0) lists.push({name: 'your list', values: extra});
    var lines = built.source.split('\n');
    var results = [];
    return lists.reduce(function (chain, list) {
      return chain.then(function () {
        var run = runLearner(module, list.values);
        var mine = run.after.values, theirs = runOwn(own, list.values);
        var entry = {name: list.name, values: list.values, mine: mine, own: theirs.values,
                     result: run.result, ownResult: theirs.result, steps: run.steps, words: []};
        results.push(entry);
        var fault = run.stopped || run.trap;
        return (fault ? Promise.resolve(locate(fault.offsets)) : Promise.resolve(null)).then(function (where) {
          if (fault) {
            entry.where = where;
            entry.words.push(words.faultWords(run, where, lines, STEP_CAP));
          }
          entry.words = entry.words.concat(words.listWords(run.after, run.usedBefore));
          var differ = words.difference(mine, theirs.values);
          if (differ && !fault) entry.words.push(differ);
          if (theirs.result !== run.result && theirs.result !== -1) {
            entry.words.push('your answer is ' + (run.result === 1 ? 'TRUE' : 'FALSE') +
                             ', the program\'s ' + (theirs.result === 1 ? 'TRUE' : 'FALSE'));
          }
          entry.same = entry.words.length === 0;
        });
      });
    }, Promise.resolve()).then(function () { return results; });
  }

  // The code section's start in a module's file: the engine's offsets count
  // from the file, the debug information from the code section.
  function codeOffset(bytes) {
    var at = 8;
    function leb() {
      var value = 0, shift = 0, byte;
      do { byte = bytes[at++]; value |= (byte & 0x7f) << shift; shift += 7; } while (byte & 0x80);
      return value >>> 0;
    }
    while (at < bytes.length) {
      var id = bytes[at++], size = leb();
      if (id === 10) return at;
      at += size;
    }
    return 0;
  }

  // Reads llvm-symbolizer's answer for the offsets: the first frame in the
  // learner's file.
  function firstInFile(text, file) {
    var re = /^(\S*?):(\d+):(\d+)$/gm, m;
    while ((m = re.exec(text)) !== null) {
      if (m[1] === file || m[1].endsWith('/' + file)) return {line: +m[2], column: +m[3]};
    }
    return null;
  }

  var api = {STEP_CAP: STEP_CAP, common: common, buildFile: buildFile, wasmOffsets: wasmOffsets, now: now, exercise: exercise, emptyText: emptyText, build: build,
             check: check, checkLists: checkLists, codeOffset: codeOffset,
             firstInFile: firstInFile, diagnostics: diagnostics, runLearner: runLearner};
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.MorvuLab = api;
})(this);
