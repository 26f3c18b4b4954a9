// The "Write it yourself" view: the editor, the diagnostics at their lines
// and the verdicts. Nothing is compiled or run on this thread: the worker
// (worker.js) loads the compiler when the view first checks, and runs the
// learner's module and the program's own.
/* global MorvuLab, morvuLabSources, morvuPage */
(function () {
  'use strict';
  var $ = function (id) { return document.getElementById(id); };
  // A run that has not answered by then is ended with its worker.
  var TIME_CAP_MS = 30000;
  var ADDRESS_CODE_MOST = 8192;
  // As the site's step view (its page's ground, ../contract.js): longer
  // lists are checked, not stepped.
  var STEPPED_MOST = morvuPage.STEPPED_MOST;
  var worker = null, timer = null, running = false, stepping = false;
  // Each check and step asked of the worker has a number: steps that come
  // after a later one was asked are not shown.
  var asked = 0;

  var programs = Object.keys(morvuLabSources.programs);
  programs.forEach(function (name) {
    var option = document.createElement('option');
    option.value = option.textContent = name;
    $('lab-program').appendChild(option);
  });

  function program() { return $('lab-program').value; }

  function describe() {
    var e = MorvuLab.exercise(morvuLabSources, program());
    $('lab-file').textContent = e.operation;
    var header = morvuLabSources.files[e.header];
    var comment = header.split('\n').filter(function (l) { return /^\/\/ /.test(l); })
      .map(function (l) { return l.slice(3); }).join(' ');
    $('lab-about').textContent = e.signature + ' ' + comment;
    $('lab-header').textContent = '// ' + e.header + '\n' + header + '\n// list/nodes/node.h\n' +
      morvuLabSources.files['list/nodes/node.h'] + '\n// list/nodes/node_heap.h (the lab\'s)\n' +
      morvuLabSources.files['list/nodes/node_heap.h'];
  }

  // The address keeps the program, the code (up to 8 KiB) and the list.
  function keep() {
    var fields = new URLSearchParams();
    fields.set('program', program());
    var code = $('lab-source').value;
    if (new TextEncoder().encode(code).length <= ADDRESS_CODE_MOST) fields.set('code', code);
    if ($('lab-list').value.trim() !== '') fields.set('list', $('lab-list').value);
    history.replaceState(null, '', '#' + fields.toString());
  }

  function start(text) {
    $('lab-source').value = text;
    showDiagnostics([]);
    $('lab-from-address').hidden = true;
    keep();
  }

  function restore() {
    var fields = new URLSearchParams(location.hash.slice(1));
    if (programs.indexOf(fields.get('program')) >= 0) $('lab-program').value = fields.get('program');
    describe();
    $('lab-list').value = fields.get('list') || '';
    if (fields.has('code')) {
      $('lab-source').value = fields.get('code');
      $('lab-from-address').hidden = false;
    } else {
      $('lab-source').value = MorvuLab.emptyText(morvuLabSources, program());
    }
  }

  // The caret to a diagnostic's line and column.
  function goTo(line, column) {
    var lines = $('lab-source').value.split('\n'), at = 0;
    for (var i = 0; i < line - 1 && i < lines.length; ++i) at += lines[i].length + 1;
    at += Math.max(0, column - 1);
    $('lab-source').focus();
    $('lab-source').setSelectionRange(at, at + 1);
  }

  // The line numbers, each line with a message marked (an error over a
  // warning) and the message as its title.
  var marked = {};
  function gutter() {
    var count = $('lab-source').value.split('\n').length, pre = $('lab-gutter');
    pre.textContent = '';
    for (var line = 1; line <= count; ++line) {
      var span = document.createElement('span');
      span.textContent = line + (line < count ? '\n' : '');
      if (marked[line]) {
        span.className = marked[line].kind;
        span.title = marked[line].text;
      }
      pre.appendChild(span);
    }
    pre.scrollTop = $('lab-source').scrollTop;
  }

  function showDiagnostics(list) {
    marked = {};
    list.filter(function (d) { return d.own && d.kind !== 'note'; }).forEach(function (d) {
      var kind = d.kind === 'warning' ? 'warning' : 'error', was = marked[d.line];
      if (!was || (was.kind === 'warning' && kind === 'error')) {
        marked[d.line] = {kind: kind, text: d.column + ': ' + d.message};
      }
    });
    gutter();
    var ol = $('lab-diagnostics');
    ol.textContent = '';
    list.filter(function (d) { return d.own; }).forEach(function (d) {
      var li = document.createElement('li'), button = document.createElement('button');
      button.type = 'button';
      button.className = d.kind === 'warning' || d.kind === 'note' ? d.kind : 'error';
      button.textContent = 'line ' + d.line + ', column ' + d.column + ': ' + d.kind + ': ' + d.message;
      button.dataset.line = d.line;
      button.dataset.column = d.column;
      button.addEventListener('click', function () { goTo(d.line, d.column); });
      li.appendChild(button);
      ol.appendChild(li);
    });
  }

  function showResults(results) {
    var body = $('lab-results').querySelector('tbody');
    body.textContent = '';
    results.forEach(function (r) {
      var tr = document.createElement('tr');
      var yours = r.mine.join(' ') || 'empty', theirs = r.own.join(' ') || 'empty';
      if (r.ownResult !== -1) {
        yours += ' (' + (r.result === 1 ? 'TRUE' : 'FALSE') + ')';
        theirs += ' (' + (r.ownResult === 1 ? 'TRUE' : 'FALSE') + ')';
      }
      [r.name + ': ' + (r.values.join(' ') || 'empty'), yours, theirs,
       r.same ? 'same' : r.words.join('; ')].forEach(function (text, i) {
        var td = document.createElement('td');
        td.textContent = text;
        if (i === 3) td.className = r.same ? 'same' : 'differs';
        tr.appendChild(td);
      });
      var td = document.createElement('td');
      if (!r.refused) {
        var button = document.createElement('button');
        button.type = 'button';
        button.className = 'lab-step-list';
        button.textContent = 'Step';
        button.setAttribute('aria-label', 'Step through ' + r.name);
        button.addEventListener('click', function (event) {
          event.stopPropagation();
          stepList(r.values, r.name);
        });
        td.appendChild(button);
      }
      tr.appendChild(td);
      if (r.where) {
        tr.dataset.line = r.where.line;
        tr.addEventListener('click', function () { goTo(r.where.line, r.where.column); });
      }
      body.appendChild(tr);
    });
    $('lab-results').hidden = false;
  }

  // The learner's steps, in the site's own step view.
  function showStepped(m) {
    $('lab-stepped').textContent = 'The steps of your operation on ' + m.list + ' (' +
      (m.values.join(' ') || 'empty') + '): ' + m.steps.length + ' steps, compiled and stepped in ' +
      Math.round(m.time) + ' ms.';
    $('lab-stepped').hidden = false;
    $('lab-stepped').dataset.time = Math.round(m.time);
    $('lab-stepped').dataset.built = JSON.stringify(m.timings);
    morvuPage.showSteps({name: program()}, m, m.table);
  }

  function stepList(list, name) {
    if (running) return;
    running = stepping = true;
    $('lab-check').disabled = $('lab-step').disabled = true;
    $('lab-stop').disabled = false;
    $('lab-status').textContent = 'Compiling to step through it.';
    ensureWorker().postMessage({type: 'step', program: program(), source: $('lab-source').value,
                                values: list, list: name, id: ++asked});
    timer = setTimeout(function () {
      stop('Stopped after ' + TIME_CAP_MS / 1000 + ' s: the run did not end.');
    }, TIME_CAP_MS);
  }

  function finish(status) {
    running = stepping = false;
    $('lab-step').disabled = false;
    clearTimeout(timer);
    $('lab-check').disabled = false;
    $('lab-stop').disabled = true;
    $('lab-progress').hidden = $('lab-progress-label').hidden = true;
    if (status !== undefined) $('lab-status').textContent = status;
  }

  function ensureWorker() {
    if (worker) return worker;
    worker = new Worker('worker.js');
    worker.onmessage = function (event) {
      var m = event.data;
      if (m.type === 'progress') {
        $('lab-progress').hidden = $('lab-progress-label').hidden = false;
        $('lab-progress').max = m.total || 1;
        $('lab-progress').value = m.done;
      } else if (m.type === 'loaded') {
        $('lab-progress').hidden = $('lab-progress-label').hidden = true;
        $('lab-status').textContent = 'Compiler loaded in ' + Math.round(m.time) + ' ms' +
          (running ? '; compiling.' : '.');
        $('lab-status').dataset.loaded = Math.round(m.time);
      } else if (m.type === 'built') {
        showDiagnostics(m.diagnostics);
        $('lab-clang').textContent = m.stderr;
        $('lab-clang-all').hidden = m.stderr === '';
        if (!m.ok) {
          var own = m.diagnostics.filter(function (d) { return d.own; });
          finish(m.unstepped ? 'It compiles, but cannot be stepped: ' + m.unstepped + '; Check still runs it.'
                 : own.length > 0 ? 'It does not compile: ' + own.length + ' ' +
                 (own.length === 1 ? 'message' : 'messages') + ' above.' : 'It does not link: ' + m.stderr);
        } else {
          $('lab-status').textContent = 'Compiled and linked in ' + Math.round(m.time) + ' ms; checking.';
          $('lab-status').dataset.built = JSON.stringify(m.timings);
        }
      } else if (m.type === 'checked') {
        showResults(m.results);
        var refused = m.results.filter(function (r) { return r.refused; });
        if (refused.length > 0) return finish(refused[0].words[0].replace(/^not run: t/, 'T') + '.');
        var wrong = m.results.filter(function (r) { return !r.same; }).length;
        $('lab-status').dataset.time = Math.round(m.time);
        finish(wrong === 0 ? 'Same as the program on every list.'
               : 'Differs from the program on ' + wrong + ' of ' + m.results.length + ' lists.');
      } else if (m.type === 'stepped') {
        if (m.id !== asked) return;
        if (stepping) finish('Stepped through ' + m.list + '.');
        showStepped(m);
      } else if (m.type === 'failed') {
        finish('The lab failed: ' + m.error);
      }
    };
    return worker;
  }

  // A new worker loads the compiler again, from the browser's cache.
  function stop(why) {
    if (worker) worker.terminate();
    worker = null;
    finish(why);
    ensureWorker().postMessage({type: 'load'});
  }

  function values() {
    var words = $('lab-list').value.split(/[\s,]+/).filter(function (w) { return w !== ''; });
    var bad = words.filter(function (w) { return !/^[+-]?\d+$/.test(w); });
    if (bad.length > 0) return {error: '"' + bad[0] + '" is not a whole number.'};
    if (words.length > 1000) return {error: 'At most 1,000 values.'};
    return words.map(Number);
  }

  $('lab-check').addEventListener('click', function () {
    if (running) return;
    var list = values();
    if (list.error) {
      $('lab-status').textContent = list.error;
      return;
    }
    running = true;
    $('lab-from-address').hidden = true;
    $('lab-check').disabled = $('lab-step').disabled = true;
    $('lab-stop').disabled = false;
    showDiagnostics([]);
    morvuPage.hideSteps();
    $('lab-stepped').hidden = true;
    $('lab-clang-all').hidden = true;
    $('lab-results').hidden = true;
    $('lab-status').textContent = 'Compiling.';
    ensureWorker().postMessage({type: 'check', program: program(), source: $('lab-source').value,
                                values: list, id: ++asked});
    timer = setTimeout(function () {
      stop('Stopped after ' + TIME_CAP_MS / 1000 + ' s: the run did not end.');
    }, TIME_CAP_MS);
  });
  // Steps the list of one's own, or the mixed list of every check.
  $('lab-step').addEventListener('click', function () {
    var list = values();
    if (list.error) {
      $('lab-status').textContent = list.error;
      return;
    }
    if (list.length > STEPPED_MOST) {
      $('lab-status').textContent = 'Stepping follows lists of up to ' + STEPPED_MOST + ' elements; Check takes any.';
      return;
    }
    var lists = MorvuLab.checkLists(4);
    if (list.length > 0) stepList(list, 'your list');
    else stepList(lists[lists.length - 1].values, lists[lists.length - 1].name);
  });
  $('lab-stop').addEventListener('click', function () { stop('Stopped.'); });
  $('lab-empty').addEventListener('click', function () { start(MorvuLab.emptyText(morvuLabSources, program())); });
  $('lab-own').addEventListener('click', function () { start(MorvuLab.exercise(morvuLabSources, program()).own); });
  $('lab-program').addEventListener('change', function () {
    describe();
    start(MorvuLab.emptyText(morvuLabSources, program()));
    $('lab-results').hidden = true;
    morvuPage.hideSteps();
    $('lab-stepped').hidden = true;
    showDiagnostics([]);
  });
  $('lab-source').addEventListener('input', function () {
    keep();
    gutter();
  });
  $('lab-source').addEventListener('scroll', function () {
    $('lab-gutter').scrollTop = $('lab-source').scrollTop;
  });
  $('lab-list').addEventListener('change', keep);

  restore();
  gutter();
  // The compiler loads as the view opens (it is far larger than the site),
  // with its progress shown; nothing is compiled until Check.
  if (location.protocol !== 'file:') ensureWorker().postMessage({type: 'load'});
  if (location.protocol === 'file:') {
    var folder = decodeURIComponent(location.pathname).replace(/\/lab\/[^/]*$/, '');
    $('lab-serve').textContent = 'python3 -m http.server --bind 127.0.0.1 -d \'' + folder + '\'';
    $('lab-served').hidden = false;
    $('lab-check').disabled = $('lab-step').disabled = true;
  }
})();
