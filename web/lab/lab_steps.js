// A learner's operation stepped as the project's own are: the project's
// instrumenter (web/step_source.js) on the in-page compiler's syntax tree of
// the code, the reader of the variables' places (web/step_table.js) on the
// module's own debug information, and the reader of a step
// (web/step_reader.js) on its memory as it runs. Shared by the page's worker
// (worker.js) and Node.js, beside lab.js, whose build and harness it takes.
(function (root) {
  'use strict';

  var node = typeof module === 'object' && module.exports;
  var lab = node ? require('./lab.js') : root.MorvuLab;
  var words = node ? require('./words.js') : root.MorvuLabWords;
  var stepSource = node ? require('../step_source.js') : root.morvuStepSource;
  var stepTable = node ? require('../step_table.js') : root.morvuStepTable;
  var stepReader = node ? require('../step_reader.js') : root;
  // A stepped run shows at most this many steps, as the page's does.
  var STEPS_MOST = 20000;

  // The stepped copy of the learner's file, as the project's operations are
  // stepped: the compiler's syntax tree of the file, a step call before each
  // statement (web/step_source.js), compiled and linked as a check's module
  // is, and its variables' places read from its debug information
  // (web/step_table.js). Resolves to {ok, wasm, table, timings} or, when the
  // file does not compile, as build does.
  function buildStepped(cc, sources, program, source, cache) {
    var e = lab.exercise(sources, program);
    var file = e.operation.replace(/^.*\//, 'learner/');
    var files = Object.assign({}, sources.files);
    files[file] = source;
    var timings = {}, t0 = lab.now(), made;
    return cc(lab.common.concat(stepSource.dumpArguments(file)), files).then(function (dumped) {
      timings.tree = lab.now() - t0;
      if (!dumped.ok) return lab.build(cc, sources, program, source, cache);
      try {
        made = stepSource.instrument(source, dumped.stdout, file, file);
      } catch (error) {
        // Compiled, but a statement the stepping does not take.
        var why = String(error.message || error).replace(/^step_source: /, '');
        return {ok: false, unstepped: why, stderr: '', diagnostics: [], timings: timings};
      }
      var stepped = 'learner/stepped.cpp';
      var copy = {};
      copy[stepped] = made.source;
      return lab.buildFile(cc, Object.assign(files, copy), program, stepped, file, source, cache, timings, ['-gdwarf-4'])
        .then(function (built) {
          if (!built.ok) return built;
          var t1 = lab.now();
          var functions = stepTable.table(built.wasm, file, made);
          timings.table = lab.now() - t1;
          built.table = {file: e.operation, source: source, steps: made.steps, functions: functions};
          return built;
        });
    });
  }

  // The learner's stepped module on a list, read step by step by the
  // project's own reader (web/step_reader.js): {steps, result, unfinished,
  // stopped}; a fault of the learner's code ends the steps where it
  // happened, with its words.
  function stepLearner(built, values, locate) {
    var module = new WebAssembly.Module(built.wasm);
    var x = null, recorder = null, stopped = null, steps = 0, operating = false;
    var imports = {env: {
      lab_fault: function (fault, address, write) {
        var error = new Error('lab fault');
        stopped = {fault: fault, address: address >>> 0, write: write === 1, offsets: lab.wasmOffsets(error.stack)};
        throw error;
      },
      // The learner's call is the second frame of the module's: the first
      // is the harness's step call.
      lab_step: function (statement, frame) {
        var at = lab.wasmOffsets(new Error().stack)[1];
        recorder.step(statement, frame >>> 0, at);
      },
      lab_step_value: function (value) { recorder.value(value); },
      // The nodes the operation makes and releases, as the site's steps
      // tell them: those of the list's build are not.
      lab_node: function (block, made) { if (operating) recorder.node(block >>> 0, made === 1); }
    }};
    x = new WebAssembly.Instance(module, imports).exports;
    var layout = {size: x.morvu_own_value_size(), next: x.morvu_own_next_offset(),
                  header: x.morvu_own_header() === 1, head: function () { return x.morvu_own_head() >>> 0; },
                  unset: x.lab_unset_next() >>> 0};
    x.__wasm_call_ctors();
    recorder = stepReader.morvuStepRecorder(built.table, function () { return x.memory.buffer; }, layout, STEPS_MOST);
    recorder.start(values.length);
    new Int32Array(x.memory.buffer, x.lab_values(), values.length).set(values);
    x.lab_start(1e15);
    x.morvu_own_build(x.lab_values(), values.length);
    var usedBefore = x.lab_slots_used();
    x.lab_start(lab.STEP_CAP);
    var result = -1, unfinished = false, trap = null;
    operating = true;
    try {
      result = x.morvu_own_operate();
    } catch (error) {
      if (recorder.steps.length >= STEPS_MOST) unfinished = true;
      else if (!stopped) trap = {message: String(error && error.message || error), offsets: lab.wasmOffsets(error && error.stack)};
    }
    steps = x.lab_steps();
    var run = {stopped: stopped, trap: trap, steps: steps, memory: x.memory, exports: x,
               size: layout.size, header: layout.header, usedBefore: usedBefore};
    var fault = stopped || trap;
    return Promise.resolve(fault ? locate(fault.offsets) : null).then(function (where) {
      // The stepped copy's columns are not the file's: its line alone.
      if (where) where = {line: where.line, column: 0};
      var told = fault ? words.faultWords(run, where, built.source.split('\n'), lab.STEP_CAP) : null;
      return {steps: recorder.finish(), result: result, unfinished: unfinished, header: layout.header,
              stopped: told ? {title: 'Stopped' + (where ? ' at line ' + where.line : ''), words: told, line: where ? where.line : 0} : null};
    });
  }

  var api = {buildStepped: buildStepped, stepLearner: stepLearner};
  if (node) module.exports = api;
  else root.MorvuLabSteps = api;
})(this);
