// The reader of a stepping module's steps (web/steps.cpp), run beside the
// module in the page's worker and under Node.js: at each step it reads from
// the module's memory the variables of every function then running, at the
// places the build's table took from the debug information, and the nodes
// they and the list's head reach; at the end it tells each step in words made
// from what changed and the names the code uses.
'use strict';

// table: the site script's morvuSteps[NAME]; memory(): the module's memory
// buffer now; layout: {size, next, header, head()}, the node's shape and the
// list's head as the module's entry gives them (web/own_list.cpp), and
// `unset`, the Next of a node made and not yet set where a heap marks it.
function morvuStepRecorder(table, memory, layout, most) {
  var functions = {};
  table.functions.forEach(function (f) { functions[f.name] = f; });
  var steps = [], stack = [], made = [], released = [], live = {}, gone = {};

  function view() { return new DataView(memory()); }
  function integer(data, at, size, signed) {
    if (size === 1) return signed ? data.getInt8(at) : data.getUint8(at);
    if (size === 2) return signed ? data.getInt16(at, true) : data.getUint16(at, true);
    if (size === 4) return signed ? data.getInt32(at, true) : data.getUint32(at, true);
    var low = data.getUint32(at, true), high = signed ? data.getInt32(at + 4, true) : data.getUint32(at + 4, true);
    return high * 4294967296 + low;
  }
  // A released node's block may hold anything since: it is shown as it was
  // when it was released.
  function node(data, address) {
    if (gone[address]) return {value: gone[address].value, next: gone[address].next, released: true};
    return {value: integer(data, address, layout.size, true), next: data.getUint32(address + layout.next, true)};
  }
  function within(variable, at, offset) {
    if (!variable.parameter && offset <= variable.declared) return false;
    return !variable.block || variable.block.some(function (range) { return at >= range[0] && at < range[1]; });
  }
  // The variables of one running function, as its frame holds them now.
  function variables(data, frame) {
    var f = functions[frame.function];
    var offset = table.steps[frame.statement].offset;
    return f.variables.filter(function (v) { return within(v, frame.at, offset); }).map(function (v) {
      var slot = frame.base + v.frame;
      if (v.holds === 'pointer') return {name: v.name, pointer: data.getUint32(slot, true)};
      if (v.holds === 'reference') {
        var named = data.getUint32(slot, true);
        if (v.to && v.to.holds === 'pointer') return {name: v.name, pointer: data.getUint32(named, true), reference: true};
        return {name: v.name, value: integer(data, named, v.to ? v.to.size : 4, v.to ? v.to.signed : true), reference: true};
      }
      var value = integer(data, slot, v.size, v.signed);
      return {name: v.name, value: v.truth ? value !== 0 : value};
    });
  }
  // The nodes the list's head and every pointer reach, and the nodes made
  // during the operation and not released.
  function nodes(data, frames, cap) {
    var found = {}, order = [];
    function walk(address) {
      // An address the memory does not hold (the lab's mark of a Next
      // never set) is no node.
      while (address !== 0 && !found[address] && order.length < cap &&
             address + layout.next + 4 <= data.byteLength) {
        found[address] = node(data, address);
        order.push(address);
        address = found[address].next;
      }
    }
    var head = layout.head();
    walk(head);
    frames.forEach(function (frame) {
      frame.variables.forEach(function (v) { if (v.pointer) walk(v.pointer); });
    });
    Object.keys(live).forEach(function (address) { walk(Number(address)); });
    return {head: head, nodes: found, order: order};
  }

  var cap = 0;
  return {
    steps: steps,
    start: function (count) { cap = 4 * count + 16; },
    step: function (statement, base, at) {
      if (steps.length >= most) throw new Error('the operation did not end within ' + most + ' steps');
      var s = table.steps[statement];
      var where = -1;
      for (var i = 0; i < stack.length; ++i) {
        if (stack[i].function === s.function && stack[i].base === base) where = i;
      }
      if (where >= 0) stack.length = where + 1;
      else stack.push({function: s.function, base: base});
      var top = stack[stack.length - 1];
      top.statement = statement;
      top.at = at;
      var data = view();
      var frames = stack.map(function (frame) {
        return {function: frame.function, variables: variables(data, frame)};
      });
      var read = nodes(data, frames, cap);
      steps.push({statement: statement, line: s.line, kind: s.kind, frames: frames, head: read.head,
                  nodes: read.nodes, order: read.order, made: made, released: released});
      made = [];
      released = [];
    },
    value: function (value) {
      var last = steps[steps.length - 1];
      if (last) last.value = value;
    },
    node: function (block, isMade) {
      if (isMade) {
        live[block] = true;
        delete gone[block];
        made.push(block);
      } else {
        delete live[block];
        var old = node(view(), block);
        gone[block] = old;
        released.push({address: block, value: old.value, next: old.next});
      }
    },
    // Each step told in words, against the step before.
    finish: function () {
      steps.forEach(function (step, i) {
        step.words = morvuStepWords(table, steps, i, layout);
        // What a return statement returns, as its function's type says it.
        if (step.kind === 'return' && 'value' in step) {
          var returns = functions[table.steps[step.statement].function].returns;
          step.returned = returns && returns.truth ? String(step.value !== 0) : String(step.value);
        }
      });
      return steps;
    }
  };
}

// What step i changed since the step before, and what its own statement
// says (a condition's outcome, a returned value), in the code's names.
function morvuStepWords(table, steps, i, layout) {
  var step = steps[i], before = i > 0 ? steps[i - 1] : null;
  var statement = table.steps[step.statement], words = [];
  function holding(at, address) {
    if (address === 0) return 'nil';
    if (address === layout.unset) return 'no node: it was never set';
    if (layout.header && address === at.head) return 'the header node';
    var n = at.nodes[address];
    if (!n) return 'the address ' + address;
    return (n.released ? 'the released node that held ' : 'the node holding ') + n.value;
  }
  function said(v) { return String(v); }
  // A node's name: a pointer to it, one the statement before named first.
  function nameOf(at, address, text) {
    var names = [];
    at.frames.forEach(function (frame) {
      frame.variables.forEach(function (v) { if (v.pointer === address) names.push(v.name); });
    });
    var inText = names.filter(function (n) { return new RegExp('\\b' + n + '\\b').test(text || ''); });
    if (inText.length) return inText[0];
    if (names.length) return names[0];
    return null;
  }
  var top = step.frames[step.frames.length - 1];
  if (!before) {
    words.push('the operation starts: ' + describe(step, top.variables).join(', '));
  } else {
    var earlier = table.steps[before.statement];
    var was = before.frames[before.frames.length - 1];
    if (step.frames.length > before.frames.length) {
      words.push(was.function + ' calls ' + top.function + ': ' + describe(step, top.variables).join(', '));
    } else {
      var common = Math.min(step.frames.length, before.frames.length);
      for (var f = 0; f < common; ++f) {
        var now = step.frames[f], then = before.frames[f];
        if (now.function !== then.function) continue;
        now.variables.forEach(function (v) {
          var old = then.variables.filter(function (o) { return o.name === v.name; })[0];
          if ('pointer' in v) {
            var fresh = step.made.indexOf(v.pointer) >= 0 || (old === undefined && before.made.indexOf(v.pointer) >= 0);
            if (!old && fresh) words.push('a new node, ' + v.name);
            else if (!old) words.push(v.name + ' points to ' + holding(step, v.pointer));
            else if (old.pointer !== v.pointer) words.push(v.name + ' now points to ' + holding(step, v.pointer));
          } else if (!old) {
            words.push(v.name + ' is ' + said(v.value));
          } else if (old.value !== v.value) {
            words.push(v.name + ' is now ' + said(v.value));
          }
        });
      }
    }
    // The nodes' fields the statement before wrote.
    before.order.forEach(function (address) {
      var n = step.nodes[address], o = before.nodes[address];
      if (!n || n.released) return;
      var name = nameOf(step, address, earlier.text) ||
                 (layout.header && address === step.head ? headerName(step) : null);
      var who = name || holding(before, address);
      if (n.next !== o.next) words.push(who + '->Next now points to ' + holding(step, n.next));
      if (n.value !== o.value) words.push(who + '->Value is now ' + n.value);
    });
    step.made.forEach(function (address) {
      if (!step.frames.some(function (fr) { return fr.variables.some(function (v) { return v.pointer === address; }); })) {
        words.push('a new node');
      }
    });
    step.released.forEach(function (r) { words.push('the node that held ' + r.value + ' is released'); });
    // The list from its head now ends at a Next that holds no node.
    var cut = cutAt(step);
    if (cut && cutAt(before) !== cut) {
      words.push('the list is cut after ' + step.nodes[cut].value +
                 (step.nodes[cut].next === layout.unset ? ': its Next was never set' : ': its Next holds no node'));
    }
  }
  if (statement.kind === 'condition') {
    words.push(statement.text + ' is ' + (step.value ? 'true' : 'false'));
  } else if (statement.kind === 'return' || statement.kind === 'end') {
    var who = step.frames.length > 1 ? top.function : 'the operation';
    words.push(who + ' returns' + ('value' in step ? ' ' + returned(step.value) : ''));
  }
  return words.length ? words.join('; ') : 'nothing changed';

  function returned(value) {
    var f = table.functions.filter(function (fn) { return fn.name === top.function; })[0];
    if (f && f.returns && f.returns.holds === 'pointer') return holding(step, value);
    return f && f.returns && f.returns.truth ? String(value !== 0) : String(value);
  }
  // The last node the list's head reaches when its Next is neither nil nor a
  // node; else null.
  function cutAt(at) {
    var seen = {}, address = at.head, last = null;
    while (address !== 0 && at.nodes[address] && !seen[address] && !at.nodes[address].released) {
      seen[address] = true;
      last = address;
      address = at.nodes[address].next;
    }
    return last !== null && address !== 0 && !at.nodes[address] && !seen[address] ? last : null;
  }
  function headerName(at) {
    var ref = at.frames[0].variables.filter(function (v) { return v.reference && v.pointer === at.head; })[0];
    return ref ? ref.name : 'the header node';
  }
  function describe(at, vars) {
    return vars.map(function (v) {
      return 'pointer' in v ? v.name + ' points to ' + holding(at, v.pointer) : v.name + ' is ' + said(v.value);
    });
  }
}

// The steps of the operation on the list the module's entry has built
// (web/own_list.cpp), read through the module's host: {steps, result,
// unfinished}, with at most `most` steps, an operation that does not end
// being shown up to there.
function morvuStepsOf(module, host, table, count, most) {
  var layout = {size: module._morvu_own_value_size(), next: module._morvu_own_next_offset(),
                header: module._morvu_own_header() === 1, head: function () { return module._morvu_own_head(); }};
  var recorder = morvuStepRecorder(table, function () { return module.asm.memory.buffer; }, layout, most);
  recorder.start(count);
  host.step = recorder.step;
  host.stepValue = recorder.value;
  host.node = recorder.node;
  var result = -1, unfinished = false;
  try {
    result = module._morvu_own_operate();
  } catch (error) {
    if (recorder.steps.length < most) throw error;
    unfinished = true;
  } finally {
    host.step = host.stepValue = host.node = null;
  }
  return {steps: recorder.finish(), result: result, unfinished: unfinished};
}

if (typeof module !== 'undefined' && module.exports) {
  module.exports = {morvuStepRecorder: morvuStepRecorder, morvuStepWords: morvuStepWords, morvuStepsOf: morvuStepsOf};
}
