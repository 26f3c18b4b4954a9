// Step by step: the steps the stepping module recorded, one before each
// statement of the operation (web/step_source.js), each with its line, the
// variables of every function then running and the nodes they and the
// list's head reach, read from the module's memory, and its words
// (web/step_reader.js); drawn by web/step_drawing.js.
'use strict';

(function (page) {
  var $ = page.$;
  var stepView = null, playing = 0;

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

  // table: the steps' source and statements, the program's stepping
  // module's unless given (the lab's, of a learner's code).
  page.showSteps = function (program, message, table) {
    table = table || page.contract.steps(program.name);
    var steps = message.steps.slice();
    var last = steps[steps.length - 1];
    function ended(title, words, line) {
      steps.push({line: line || 0, frames: last ? last.frames : [], nodes: last ? last.nodes : {},
                  head: last ? last.head : 0, order: last ? last.order : [], made: [], released: [],
                  title: title, words: words});
    }
    if (message.unfinished) {
      ended('The operation did not end within ' + message.steps.length + ' steps', 'the operation was ended here');
    } else if (message.stopped) {
      // A run its harness stopped (the lab's): where and why.
      ended(message.stopped.title, message.stopped.words, message.stopped.line);
    }
    stepView = {steps: steps, at: 0, header: message.header, table: table};
    showSource(table);
    var slider = $('step-slider');
    slider.max = steps.length;
    slider.value = 1;
    $('stepping').hidden = false;
    showStep(0);
    // Into sight, with the focus where the keys step.
    $('stepping').scrollIntoView({block: 'start'});
    $('step-forward').focus({preventScroll: true});
  };

  // A button that disables itself passes the focus to its neighbour.
  var NEIGHBOUR = {'step-first': 'step-forward', 'step-back': 'step-forward',
                   'step-forward': 'step-back', 'step-last': 'step-back'};

  function showStep(index) {
    var steps = stepView.steps;
    index = Math.max(0, Math.min(index, steps.length - 1));
    stepView.at = index;
    var step = steps[index];
    $('step-number').textContent = index + 1;
    $('step-count').textContent = steps.length;
    $('step-slider').value = index + 1;
    $('step-slider').setAttribute('aria-valuetext', 'step ' + (index + 1) + ' of ' + steps.length +
                                  (step.line ? ', line ' + step.line : ''));
    $('step-line').textContent = step.line ? 'line ' + step.line : step.title;
    Array.prototype.forEach.call($('step-source').children, function (line) {
      line.classList.toggle('at', Number(line.dataset.line) === step.line);
    });
    var marked = $('step-source').querySelector('.at');
    if (marked) {
      // Within the source's own box only: the page stays where it is.
      var box = $('step-source');
      var top = marked.offsetTop - box.offsetTop;
      if (top < box.scrollTop || top + marked.offsetHeight > box.scrollTop + box.clientHeight) {
        box.scrollTop = top - box.clientHeight / 2;
      }
    }
    $('step-words').textContent = step.words;
    page.drawStep($('step-drawing'), step, index > 0 ? steps[index - 1] : null, stepView.header);
    var focused = document.activeElement;
    $('step-back').disabled = $('step-first').disabled = index === 0;
    $('step-forward').disabled = $('step-last').disabled = index === steps.length - 1;
    if (focused && focused.disabled && NEIGHBOUR[focused.id]) {
      var next = $(NEIGHBOUR[focused.id]);
      (next.disabled ? $('step-slider') : next).focus();
    }
    if (index === steps.length - 1) stopPlaying();
  }

  function stopPlaying() {
    if (playing) clearInterval(playing);
    playing = 0;
    $('step-play').textContent = 'Play';
  }

  function play() {
    if (playing) clearInterval(playing);
    if (stepView.at === stepView.steps.length - 1) showStep(0);
    $('step-play').textContent = 'Pause';
    playing = setInterval(function () { showStep(stepView.at + 1); }, Number($('step-speed').value));
  }

  function togglePlay() {
    if (playing) stopPlaying();
    else play();
  }

  // The steps shown go: a new run, or another program.
  page.hideSteps = function () {
    stopPlaying();
    $('stepping').hidden = true;
  };

  // Redrawn when the width changes: the arrows follow the boxes.
  window.addEventListener('resize', function () {
    if (stepView && !$('stepping').hidden) showStep(stepView.at);
  });

  $('step-first').addEventListener('click', function () { showStep(0); });
  $('step-back').addEventListener('click', function () { showStep(stepView.at - 1); });
  $('step-forward').addEventListener('click', function () { showStep(stepView.at + 1); });
  $('step-last').addEventListener('click', function () { showStep(stepView.steps.length - 1); });
  $('step-play').addEventListener('click', togglePlay);
  $('step-slider').addEventListener('input', function () { showStep(Number($('step-slider').value) - 1); });
  // A new speed takes effect at once, during Play too.
  $('step-speed').addEventListener('change', function () { if (playing) play(); });

  // The keys, while the focus is in the step view: the arrows step back and
  // forward, Home and End go to the ends, Space plays and pauses. The slider
  // and the speed's list keep their own arrows.
  var KEYS = {ArrowLeft: function () { showStep(stepView.at - 1); },
              ArrowRight: function () { showStep(stepView.at + 1); },
              Home: function () { showStep(0); },
              End: function () { showStep(stepView.steps.length - 1); }};
  $('stepping').addEventListener('keydown', function (event) {
    if (!stepView || event.altKey || event.ctrlKey || event.metaKey) return;
    var own = event.target.tagName === 'SELECT' || event.target === $('step-slider');
    if (event.key === ' ' && event.target.tagName !== 'SELECT') {
      event.preventDefault();
      togglePlay();
    } else if (KEYS[event.key] && !own) {
      event.preventDefault();
      KEYS[event.key]();
    }
  });
  // Space on a button would click it too, on its release.
  $('stepping').addEventListener('keyup', function (event) {
    if (event.key === ' ' && event.target.tagName === 'BUTTON') event.preventDefault();
  });
})(morvuPage);
