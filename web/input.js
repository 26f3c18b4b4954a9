// What a run is given: the program, its input file, the seed and a list of
// one's own, and the page's address that keeps them to be shared.
'use strict';

(function (page) {
  var $ = page.$;
  var uploaded = null;  // the bytes of an uploaded input file, until the text is edited
  page.programs = {};

  // The learner's list: integers separated by blanks or commas, each kept
  // as typed, so that one the program's list cannot hold is told as it is.
  page.ownValues = function () {
    var words = $('own-list').value.split(/[\s,]+/).filter(function (w) { return w !== ''; });
    var bad = words.filter(function (w) { return !/^[+-]?[0-9]+$/.test(w); });
    if (bad.length > 0) return {error: '"' + bad[0] + '" is not an integer.'};
    if (words.length > page.OWN_MOST) return {error: 'At most ' + page.OWN_MOST + ' values, to follow them.'};
    return words;
  };

  // The seed, or {error}: a reading of the clock is a whole number in
  // 0..CLOCK_MOST; empty, the run takes the clock itself.
  page.seed = function () {
    var digits = $('seed').value.trim();
    if (digits === '' || (/^[0-9]+$/.test(digits) && BigInt(digits) <= page.CLOCK_MOST)) return digits;
    return {error: 'The seed stands for a reading of the clock, a whole number from 0 to ' +
                   page.CLOCK_MOST + '; "' + digits + '" is not one.'};
  };
  function showSeed() {
    var seed = page.seed();
    $('seed-note').textContent = seed.error || '';
  }

  page.inputBytes = function () {
    return uploaded || new TextEncoder().encode($('file-text').value);
  };

  function showMark() {
    var bytes = page.inputBytes();
    $('bom-note').hidden = !(bytes.length >= 3 && bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF);
  }

  // The chosen program and its input in the page's address, so that a
  // reload keeps them and the address can be sent to someone.
  page.keep = function () {
    var fields = new URLSearchParams();
    fields.set('program', $('program').value);
    var seed = page.seed();
    if (!seed.error && seed !== '') fields.set('seed', seed);
    if ($('source-own').checked) fields.set('list', $('own-list').value);
    var bytes = page.inputBytes(), kept = page.sameBytes(bytes, page.contract.example());
    if (!kept && bytes.length <= page.SHARED_INPUT) {
      fields.set('input', page.base64OfBytes(bytes));
      kept = true;
    }
    // A link that would run another input says so.
    $('share-note').textContent = kept ? '' : 'The page\'s address keeps an input file of up to ' +
      page.SHARED_INPUT + ' bytes; this one, of ' + bytes.length + ' bytes, stays out of it, so a ' +
      'link to this page runs the shipped example instead.';
    // Only a change: each rewrite costs the browser a save of the page's state.
    if (location.hash !== '#' + fields.toString()) history.replaceState(null, '', '#' + fields.toString());
  };

  // A file too large to type in is shown as its size and its head, and
  // kept as bytes.
  function showLarge(bytes) {
    var large = bytes !== null;
    $('file-text').hidden = large;
    $('file-large').hidden = !large;
    if (!large) return;
    $('file-text').value = '';
    $('file-size').textContent = 'A file of ' + bytes.length.toLocaleString('en') + ' bytes, too large to edit ' +
      'here; Run reads it whole. Its first ' + page.FILE_HEAD.toLocaleString('en') + ' bytes:';
    $('file-head').textContent = page.textOf(bytes.subarray(0, page.FILE_HEAD)) + '\n…';
  }

  function setInput(bytes, asUploaded) {
    if (bytes.length > page.TEXT_MOST) {
      uploaded = bytes;
      showLarge(bytes);
    } else {
      showLarge(null);
      $('file-text').value = page.textOf(bytes);
      // Bytes that the text area cannot give back as they are stay as bytes.
      var back = new TextEncoder().encode($('file-text').value);
      uploaded = asUploaded && !page.sameBytes(back, bytes) ? bytes : null;
    }
    showMark();
  }

  page.restore = function () {
    var fields = new URLSearchParams(location.hash.slice(1));
    if (page.programs[fields.get('program')]) $('program').value = fields.get('program');
    $('seed').value = fields.get('seed') || '';
    $('own-list').value = fields.get('list') || '';
    $('source-own').checked = fields.has('list');
    $('source-program').checked = !fields.has('list');
    var input = fields.get('input');
    var bytes = null;
    if (input !== null) {
      try { bytes = page.bytesOfBase64(input); } catch (e) { bytes = null; }
    }
    setInput(bytes || page.contract.example(), bytes !== null);
    showSeed();
  };

  // What the chosen program takes, and what a run of it shows, in the
  // table's words.
  page.choose = function () {
    var program = page.programs[$('program').value];
    $('about').textContent = program.shows.charAt(0).toUpperCase() + program.shows.slice(1) + '.' +
      (program.waits === 'waits' ? ' Then it waits for a line of input.' : '');
    $('input-file').hidden = program.input !== 'reads-file';
    $('seed-set').hidden = program.list !== 'random';
  };

  page.contract.programs.forEach(function (program) {
    page.programs[program.name] = program;
    var option = document.createElement('option');
    option.value = option.textContent = program.name;
    $('program').appendChild(option);
  });
  $('file-text').addEventListener('input', function () {
    // A text pasted in that is too large to type in becomes a file.
    if ($('file-text').value.length > page.TEXT_MOST) {
      setInput(new TextEncoder().encode($('file-text').value), true);
      page.keep();
      return;
    }
    uploaded = null;
    showMark();
  });
  $('file-text').addEventListener('change', page.keep);
  $('seed').addEventListener('input', showSeed);
  $('seed').addEventListener('change', page.keep);
  $('own-list').addEventListener('change', page.keep);
  $('own-list').addEventListener('input', function () { $('source-own').checked = true; });
  $('source-own').addEventListener('change', page.keep);
  $('source-program').addEventListener('change', page.keep);
  $('file-upload').addEventListener('change', function () {
    var file = $('file-upload').files[0];
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      setInput(new Uint8Array(buffer), true);
      page.keep();
    });
  });
  $('reset').addEventListener('click', function () {
    $('file-upload').value = '';
    setInput(page.contract.example(), false);
    page.keep();
  });
})(morvuPage);
