// The page: runs one program's module in a worker, with a console for its
// standard streams, and draws its list from what it printed. Loaded last,
// after the parts it calls (index.html).
'use strict';

(function (page) {
  var $ = page.$, contract = page.contract;
  var current = null;   // the run going on
  var last = null;      // the latest run, whose output the download gives
  var ranLists = {};    // by program, the list of its latest run, to step through

  function setControls(running) {
    $('run').disabled = running;
    $('program').disabled = running;
    $('reset').disabled = running;
    $('stop').disabled = !running;
    if (!running) page.openInputLine(false);
  }

  // The list the operation runs on alone: the learner's, or when stepping
  // without one, that of the program's latest run; null for a whole run,
  // {error} when there is none to take.
  function ownList(program, stepping) {
    var own = $('source-own').checked ? page.ownValues() : null;
    if (stepping && !own) {
      own = ranListOf(program) || (program.list === 'fixed' && program.input !== 'reads-file' ? [] : null);
      if (!own) own = {error: 'Run the program first: its steps are taken on the list of its run.'};
    }
    if (own && !own.error && stepping && own.length > page.STEPPED_MOST) {
      own = {error: 'Stepping follows lists of up to ' + page.STEPPED_MOST + ' elements; Run goes at full speed.'};
    }
    return own;
  }

  // The list of the program's latest run, when it is the current input's:
  // {error} after a run that printed no list, or when the input or the seed
  // was changed since.
  function ranListOf(program) {
    var ran = ranLists[program.name];
    if (!ran) return null;
    if (ran.error) return ran;
    if (program.input === 'reads-file' && !page.sameBytes(ran.file, page.inputBytes())) {
      return {error: 'The input was edited since the latest run: Run it, and its steps are taken on the list it loads.'};
    }
    var seed = program.list === 'random' ? page.seed() : '';
    if (seed && !seed.error && seed !== ran.seed) {
      return {error: 'The seed was changed since the latest run: Run it, and its steps are taken on the list it makes.'};
    }
    return ran.values;
  }

  // At the wait and at a normal end: the list drawn from the output.
  function drawNow(job) {
    job.out.show();
    job.err.show();
    var found = page.lists(job.program, job.out.head(), job.out.whole(), job.counter.counts);
    page.drawLists(found);
    // The list the run built, for stepping through its operation.
    if (found.length > 0 && found[0].nodes.length === found[0].total) {
      ranLists[job.program.name] = {values: found[0].nodes.map(function (node) { return Number(node.value); }),
                                    file: job.given.file, seed: job.given.seed};
      job.listed = true;
    }
  }

  // ownDrawing: the caller draws the list of a learner's run.
  function end(job, status, memory, ownDrawing) {
    if (current !== job) return;
    current = null;
    if (job.worker) job.worker.terminate();
    if (job.frame) cancelAnimationFrame(job.frame);
    job.out.show();
    job.err.show();
    $('status').textContent = status;
    page.showMemory(memory);
    var report = $('report').textContent;
    $('report-note').textContent = page.reportNote(report);
    if (ownDrawing) $('drawing').textContent = '';
    else if (status === '0') drawNow(job);
    else if (report !== '') page.drawNote('No list drawn: the program stopped with a failure report before it printed its list.');
    else if (status === 'stopped') page.drawNote('No list drawn: the run was stopped.');
    else page.drawNote('No list drawn: the module did not run to its end.');
    // A whole run that printed no list leaves none to step through.
    if (!job.given.own && !job.listed) {
      ranLists[job.program.name] = {error: 'The latest run printed no list (it ended: ' + status +
                                    '): Run the program until it prints one, and its steps are taken on that list.'};
    }
    page.offerDownload(job.chunks);
    setControls(false);
    $('run').focus();
    prepare();
  }

  // A learner's list ends with the operation: no output, no exit status.
  function endOwn(job, message) {
    if (message.error) {
      end(job, 'not run', 0, true);
      page.drawNote(message.error);
      return;
    }
    var found = page.markOwnLists(message.before, message.after);
    end(job, message.unfinished ? 'stopped: the operation did not end' : 'the operation ran on your list',
        message.memory, true);
    page.drawLists(found);
    $('result').textContent = message.result < 0 ? '' : 'The operation answers ' + (message.result ? 'TRUE' : 'FALSE') + '.';
    if (message.after.looped) page.drawNote('The list after the operation does not end: its links run in a loop.');
    if (message.steps) page.showSteps(job.program, message);
  }

  function receive(job, message) {
    if (message.type === 'out') {
      if (message.fd === 1) {
        job.chunks.push(message.bytes);
        job.counter.add(message.bytes);
        job.out.add(message.bytes);
      } else {
        job.err.add(message.bytes);
      }
      if (!job.frame) {
        job.frame = requestAnimationFrame(function () { job.frame = 0; job.out.show(); job.err.show(); });
      }
    } else if (message.type === 'wait') {
      page.showMemory(message.memory);
      // At the wait the operation is done: its list is drawn now.
      drawNow(job);
      page.offerDownload(job.chunks);
      page.openInputLine(true);
      $('line').focus();
    } else if (message.type === 'own') {
      endOwn(job, message);
    } else if (message.type === 'status') {
      end(job, String(message.status), message.memory);
    } else {
      end(job, 'the module failed: ' + message.error);
    }
  }

  // A worker made ready ahead, while the page is idle, for the program
  // chosen: its module's script started and its module compiled, so that a
  // click on Run waits for neither. The next run of that program takes it.
  var spare = null;
  function prepare() {
    var name = $('program').value;
    if (current || (spare && spare.name === name)) return;
    if (spare && spare.worker) spare.worker.terminate();
    var mine = spare = {name: name, worker: null};
    page.loadModule(name, false).then(function (module) {
      if (spare !== mine) return;
      mine.worker = page.startWorker(module, name);
      var wasm = page.bytesOfBase64(module.wasm);
      mine.worker.postMessage({type: 'prepare', wasm: wasm.buffer}, [wasm.buffer]);
    }).catch(function () { if (spare === mine) spare = null; });
  }

  function startJob(job, stepping, given) {
    var program = job.program;
    var ready = !stepping && spare && spare.name === program.name && spare.worker ? spare.worker : null;
    if (ready) spare = null;
    page.loadModule(program.name, stepping).then(function (module) {
      if (current !== job) {
        if (ready) ready.terminate();
        return;
      }
      var worker = ready || page.startWorker(module, stepping ? contract.stepsFactory(program.name) : program.name);
      job.worker = worker;
      worker.onmessage = function (event) { if (current === job) receive(job, event.data); };
      worker.onerror = function (event) {
        event.preventDefault();
        end(job, 'the module failed: ' + event.message);
      };
      var wasm = ready ? null : page.bytesOfBase64(module.wasm).buffer;
      worker.postMessage({type: 'start', wasm: wasm, kinds: contract.kinds, file: given.file,
                          seed: given.seed, own: given.own,
                          table: stepping ? {steps: module.steps, functions: module.functions} : null,
                          fileName: program.input === 'reads-file' ? contract.inputName : null},
                         wasm ? [wasm] : []);
    }).catch(function (error) {
      end(job, 'the module failed: ' + error);
    });
  }

  // stepping: the operation alone, on the learner's list or on the list of
  // the program's latest run, through the stepping module.
  function run(event, stepping) {
    event.preventDefault();
    if (current) return;
    var program = page.programs[$('program').value];
    var given = {file: program.input === 'reads-file' ? page.inputBytes() : new Uint8Array(0),
                 seed: program.list === 'random' ? page.seed() : '',
                 own: ownList(program, stepping)};
    $('own-note').textContent = '';
    page.hideSteps();
    page.clearConsole();
    $('drawing').textContent = '';
    // What the run cannot take leaves no result of the run before.
    if (given.seed.error || (given.own && given.own.error)) {
      $('status').textContent = 'not run';
      if (given.seed.error) {
        $('seed').focus();
      } else {
        $('own-note').textContent = given.own.error;
        $(stepping && !$('source-own').checked ? 'step' : 'own-list').focus();
      }
      return;
    }
    page.keep();
    setControls(true);
    var job = {program: program, worker: null, chunks: [], frame: 0,
               out: page.makePane($('output')), err: page.makePane($('report'), true),
               counter: page.makeCounter()};
    job.given = given;
    current = last = job;
    startJob(job, stepping, given);
  }

  $('program').addEventListener('change', function () {
    // The steps shown are another program's.
    page.hideSteps();
    page.choose();
    page.keep();
    prepare();
  });
  $('setup').addEventListener('submit', function (event) { run(event, false); });
  $('step').addEventListener('click', function (event) { run(event, true); });
  $('line-form').addEventListener('submit', function (event) {
    event.preventDefault();
    if (current && !$('line').disabled) {
      $('typed').textContent = $('line').value;
      current.worker.postMessage({type: 'line', bytes: new TextEncoder().encode($('line').value + '\n')});
      page.openInputLine(false);
    }
    $('line').value = '';
  });
  function endInput() {
    $('typed').textContent = '(end of input)';
    current.worker.postMessage({type: 'end'});
    page.openInputLine(false);
  }
  $('end-input').addEventListener('click', function () { if (current) endInput(); });
  $('stop').addEventListener('click', function () { if (current) end(current, 'stopped'); });
  // Ctrl+D in the input line ends the input, as on a terminal.
  $('line').addEventListener('keydown', function (event) {
    if (event.ctrlKey && event.key === 'd') {
      event.preventDefault();
      if (current && !$('line').disabled) endInput();
    }
  });
  $('download').addEventListener('click', function () {
    var chunks = last ? last.chunks : [];
    $('download').href = URL.createObjectURL(new Blob(chunks, {type: 'application/octet-stream'}));
  });
  window.addEventListener('hashchange', function () { if (!current) { page.restore(); page.choose(); prepare(); } });
  page.restore();
  page.choose();
  prepare();
})(morvuPage);
