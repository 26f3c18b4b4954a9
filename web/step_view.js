// Step by step: the steps the stepping module recorded, each the code offset
// of an edge of the compiled operation and the list then; the line comes
// from the build's table. A last step is the list as the operation left it.
'use strict';

(function (page) {
  var $ = page.$;
  var stepView = null, playing = 0;

  function lineAt(rows, at) {
    var low = 0, high = rows.length - 1, found = -1;
    while (low <= high) {
      var middle = (low + high) >> 1;
      if (rows[middle][0] <= at) { found = middle; low = middle + 1; } else high = middle - 1;
    }
    return found < 0 ? 0 : rows[found][1];
  }

  function sameList(a, b) {
    return a.nodes.length === b.nodes.length && a.nodes.every(function (node, i) {
      return node.address === b.nodes[i].address && node.next === b.nodes[i].next && node.value === b.nodes[i].value;
    });
  }

  // The steps a reader follows, from the edges recorded.
  function readerSteps(table, message) {
    var steps = [{line: 0, list: message.before, title: 'Before the operation'}];
    message.steps.forEach(function (step) {
      var line = lineAt(table.rows, step.at);
      // An edge in code of another file (an inlined helper) is not a line
      // of the exercise.
      if (line === 0) return;
      // Two edges of one line with nothing changed between them (a test and
      // its branch) are one step for the reader.
      var previous = steps[steps.length - 1];
      if (previous.line === line && sameList(previous.list, step.list)) return;
      steps.push({line: line, list: step.list});
    });
    steps.push({line: 0, list: message.after, title: message.unfinished
      ? 'The operation did not end within ' + message.steps.length + ' steps' : 'After the operation returned'});
    return steps;
  }

  function showSource(table) {
    var source = $('step-source');
    source.textContent = '';
    table.source.split('\n').forEach(function (text, i) {
      var line = document.createElement('span');
      line.className = 'line';
      line.dataset.line = i + 1;
      line.textContent = text + '\n';
      source.appendChild(line);
    });
    $('step-file').textContent = table.file;
  }

  page.showSteps = function (program, message) {
    var table = page.contract.steps(program.name);
    stepView = {steps: readerSteps(table, message), at: 0};
    showSource(table);
    $('stepping').hidden = false;
    showStep(0);
  };

  // The list at a step against the step before: the nodes made, the links
  // changed, the nodes released.
  function changes(earlier, now) {
    var before = {};
    earlier.forEach(function (node) { before[node.address] = node; });
    var seen = {};
    var nodes = now.map(function (node) {
      seen[node.address] = true;
      var was = before[node.address];
      return {value: node.value, mark: !was ? 'inserted' : was.next !== node.next ? 'relinked' : ''};
    });
    var released = earlier.filter(function (node) { return !seen[node.address]; })
      .map(function (node) { return node.value; });
    return {nodes: nodes, released: released};
  }

  function showStep(index) {
    var steps = stepView.steps;
    index = Math.max(0, Math.min(index, steps.length - 1));
    stepView.at = index;
    var step = steps[index], earlier = steps[Math.max(0, index - 1)].list.nodes;
    $('step-number').textContent = index + 1;
    $('step-count').textContent = steps.length;
    $('step-line').textContent = step.line ? 'line ' + step.line : step.title;
    Array.prototype.forEach.call($('step-source').children, function (line) {
      line.classList.toggle('at', Number(line.dataset.line) === step.line);
    });
    var marked = $('step-source').querySelector('.at');
    if (marked) marked.scrollIntoView({block: 'nearest'});
    var found = changes(earlier, step.list.nodes);
    page.drawLists([{title: 'At step ' + (index + 1), nodes: found.nodes, total: found.nodes.length}],
                   $('step-drawing'));
    $('step-released').textContent = found.released.length
      ? 'Released since the step before: ' + found.released.join(', ') : '';
    $('step-back').disabled = $('step-first').disabled = index === 0;
    $('step-forward').disabled = $('step-last').disabled = index === steps.length - 1;
    if (index === steps.length - 1) stopPlaying();
  }

  function stopPlaying() {
    if (playing) clearInterval(playing);
    playing = 0;
    $('step-play').textContent = 'Play';
  }

  // The steps shown go: a new run, or another program.
  page.hideSteps = function () {
    stopPlaying();
    $('stepping').hidden = true;
  };

  $('step-first').addEventListener('click', function () { showStep(0); });
  $('step-back').addEventListener('click', function () { showStep(stepView.at - 1); });
  $('step-forward').addEventListener('click', function () { showStep(stepView.at + 1); });
  $('step-last').addEventListener('click', function () { showStep(stepView.steps.length - 1); });
  $('step-play').addEventListener('click', function () {
    if (playing) return stopPlaying();
    $('step-play').textContent = 'Pause';
    playing = setInterval(function () { showStep(stepView.at + 1); }, Number($('step-speed').value));
  });
})(morvuPage);
