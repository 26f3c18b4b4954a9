// What the lab tells a learner, in words: why a run of their operation was
// stopped, at the pointer their line names, and how its list went wrong.
// Used by lab.js, in the page's worker and under Node.js.
(function (root) {
  'use strict';

  // Why the harness stopped a run (web/lab/lab_heap.cpp's TFault).
  var FAULT = {NULL: 1, RELEASED: 2, OUTSIDE: 3, EXHAUSTED: 4, STEPS: 5, BAD_RELEASE: 6, STACK: 7};

  // The pointer expression in front of the access at a column: clang puts a
  // load through a member at its member, so "current->Value" at "Value" is
  // "current", and a store at its "=".
  function pointerAt(lineText, column) {
    var before = lineText.slice(0, Math.max(0, column - 1));
    var m = /([A-Za-z_]\w*(?:\s*(?:->|\.)\s*[A-Za-z_]\w*)*)\s*->\s*$/.exec(before);
    if (m) return m[1].replace(/\s+/g, '');
    // A store's line is at its "=": "current->Next = ...".
    m = /([A-Za-z_]\w*(?:\s*(?:->|\.)\s*[A-Za-z_]\w*)*)\s*->\s*[A-Za-z_]\w*\s*$/.exec(before);
    if (m) return m[1].replace(/\s+/g, '');
    // "*name" from the column on, or ending just before it.
    m = /^\(?\*\s*([A-Za-z_]\w*)/.exec(lineText.slice(Math.max(0, column - 1))) ||
        /\*\s*([A-Za-z_]\w*)\)?\s*$/.exec(before);
    return m ? m[1] : null;
  }

  function plural(n, one, many) { return n === 1 ? one : many; }
  function valuesText(values) { return values.length === 0 ? 'the empty list' : values.join(' '); }

  // What a stopped run or a wrong list means, in words. `where` is the
  // learner's line and column ({line, column}) or null.
  function faultWords(run, where, sourceLines, stepCap) {
    var s = run.stopped;
    var place = !where ? '' : 'line ' + where.line + (where.column > 0 ? ', column ' + where.column : '') + ': ';
    var pointer = where ? pointerAt(sourceLines[where.line - 1] || '', where.column) : null;
    var what = s && s.write ? 'writes' : 'reads';
    if (!s) {
      if (/call stack/i.test(run.trap.message)) return place + 'the stack ran out: a call that calls itself without end?';
      return place + 'the module stopped: ' + run.trap.message;
    }
    var unset = run.exports.lab_unset_next() >>> 0;
    switch (s.fault) {
      case FAULT.NULL:
        return place + (pointer ? pointer + ' is null, and the code ' + what + ' through it'
                                : 'a ' + (s.write ? 'write' : 'read') + ' through a null pointer');
      case FAULT.RELEASED: {
        var view = new DataView(run.memory.buffer), pool = run.exports.lab_pool();
        var slot = Math.floor((s.address - pool) / run.exports.lab_slot_size());
        var at = pool + slot * run.exports.lab_slot_size();
        var held = run.size === 1 ? view.getInt8(at) : view.getInt32(at, true);
        return place + (pointer || 'a pointer') + ' points to a released node (it held ' + held + ')';
      }
      case FAULT.OUTSIDE:
        if (s.address >= unset) {
          return place + (pointer || 'a pointer') + ' was taken from a Next that was never set';
        }
        return place + (pointer || 'a pointer') + ' points outside every node (the code ' + what + ' at ' + s.address + ')';
      case FAULT.EXHAUSTED:
        return place + 'the lab\'s heap of ' + run.exports.lab_slots() + ' nodes is used up: a loop that makes a node at every turn?';
      case FAULT.STEPS:
        return place + 'stopped after ' + stepCap + ' steps: a loop that does not end?';
      case FAULT.STACK:
        return place + 'the stack ran out: a call that calls itself without end?';
      case FAULT.BAD_RELEASE:
        return place + 'DisposeNode of something that is not a live node (released twice, or never made)';
    }
    return place + 'stopped';
  }

  // How the learner's list after the operation went wrong beyond its values.
  // usedBefore: the heap's slots made before the operation.
  function listWords(after, usedBefore) {
    var words = [], nodes = after.nodes.filter(function (n) { return !n.released && !n.again; });
    var last = nodes.length > 0 ? nodes[nodes.length - 1] : null;
    var lastText = last === null ? 'Head' : String(last.value);
    if (last && last.slot >= usedBefore && nodes.length > 1) {
      lastText += ' (the node made behind ' + nodes[nodes.length - 2].value + ')';
    }
    if (after.end === 'unset') words.push('the list is cut after ' + lastText + ': its Next was never set');
    if (after.end === 'outside') words.push('the list is cut after ' + lastText + ': its Next points outside every node');
    if (after.end === 'released') words.push('the list links to a released node after ' + lastText);
    if (after.end === 'loop') words.push('the list loops back after ' + lastText);
    var lost = after.unlinked.filter(function (n) { return n.slot < usedBefore; });
    var made = after.unlinked.filter(function (n) { return n.slot >= usedBefore; });
    if (lost.length > 0) {
      words.push(lost.length === 1 ? 'the node holding ' + lost[0].value + ' left the list and was never released'
        : lost.length + ' nodes left the list and were never released (' + valuesText(lost.map(function (n) { return n.value; })) + ')');
    }
    if (made.length > 0) {
      words.push(made.length === 1 ? 'a node was made and never linked (it holds ' + made[0].value + ')'
        : made.length + ' nodes were made and never linked (' + valuesText(made.map(function (n) { return n.value; })) + ')');
    }
    return words;
  }

  // Where two lists first differ, in words; null when they are the same.
  function difference(mine, own) {
    for (var i = 0; i < Math.max(mine.length, own.length); ++i) {
      if (i >= mine.length) return 'your list ends after ' + i + ' ' + plural(i, 'element', 'elements') + '; the program\'s goes on with ' + own[i];
      if (i >= own.length) return 'your list has more: element ' + (i + 1) + ' is ' + mine[i] + ', where the program\'s has ended';
      if (mine[i] !== own[i]) return 'element ' + (i + 1) + ' differs: yours is ' + mine[i] + ', the program\'s ' + own[i];
    }
    return null;
  }

  var api = {pointerAt: pointerAt, faultWords: faultWords, listWords: listWords,
             difference: difference};
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.MorvuLabWords = api;
})(this);
