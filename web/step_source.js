// A stepping copy of an operation file: a step call before each of its
// statements, placed from the compiler's own syntax tree. One instrumenter
// for both users: the build runs it under Node.js on the project's operation
// files, the lab's worker on a learner's file with the in-page compiler.
//
//   node step_source.js COMPILER SOURCE_DIR OPERATION.cpp OUT.cpp OUT.json
//
// reads the statements of every function OPERATION.cpp defines from
// COMPILER -Xclang -ast-dump=json and writes OUT.cpp: the same text with a
// call into web/step_calls.h before each statement, around each condition
// and before each return, every call on the line of its statement, so that
// the debug information's lines and names stay those of the file; and
// OUT.json: each step's statement (its line, column, kind, function and text)
// and the declarations of each function (name and place), which
// web/step_table.js joins with the variables' locations.
//
// The kinds: "statement" (about to run), "condition" (its outcome is the
// step's value), "return" (about to return; the returned value follows) and
// "end" (a function without a value reaching its closing brace).
(function (root) {
  'use strict';

  var STEPPED_ALONE = ['DoStmt', 'SwitchStmt', 'CXXForRangeStmt', 'CXXTryStmt', 'GotoStmt', 'LabelStmt'];

  // The arguments that make the compiler dump the morvu namespaces' syntax
  // tree of `operation` to its standard output.
  function dumpArguments(operation) {
    return ['-std=c++20', '-fsyntax-only', '-Xclang', '-ast-dump=json',
            '-Xclang', '-ast-dump-filter', '-Xclang', 'morvu::', operation];
  }

  // The dump's top-level declarations: one JSON value after another.
  function parseDump(text) {
    var found = [], at = 0, depth = 0, start = -1, inString = false;
    for (; at < text.length; ++at) {
      var c = text[at];
      if (inString) {
        if (c === '\\') ++at;
        else if (c === '"') inString = false;
      } else if (c === '"') {
        inString = true;
      } else if (c === '{' || c === '[') {
        if (depth++ === 0) start = at;
      } else if (c === '}' || c === ']') {
        if (--depth === 0) found.push(JSON.parse(text.slice(start, at + 1)));
      }
    }
    return found;
  }

  // The compiler's offsets count bytes of the file, the text's indices its
  // UTF-16 units: the two agree until a character beyond ASCII.
  function byteIndex(text) {
    if (/^[\x00-\x7f]*$/.test(text)) return function (offset) { return offset; };
    var map = [], i = 0;
    for (var unit = 0; unit < text.length; ++unit) {
      var code = text.codePointAt(unit), bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
      for (var b = 0; b < bytes; ++b) map[i++] = unit;
      if (code >= 0x10000) ++unit;
    }
    map[i] = text.length;
    return function (offset) { return offset < map.length ? map[offset] : text.length; };
  }

  function Stepper(text) {
    var inserts = [], steps = [], functions = [], fn = null;
    var index = byteIndex(text);

    function place(offset) {
      var line = 1;
      for (var i = text.indexOf('\n'); i >= 0 && i < offset; i = text.indexOf('\n', i + 1)) ++line;
      return [line, offset - (text.lastIndexOf('\n', offset - 1) + 1) + 1];
    }
    function insert(offset, what, order) { inserts.push([offset, order || 0, what]); }
    function begin(node) { return index(node.range.begin.offset); }
    // Just past the node's last token.
    function end(node) { var last = node.range.end; return index(last.offset + last.tokLen); }
    // Just past the statement's semicolon, when it has one.
    function statementEnd(node) {
      var at = end(node);
      if (node.kind === 'CompoundStmt') return at;
      while (at < text.length && /\s/.test(text[at])) ++at;
      return text[at] === ';' ? at + 1 : end(node);
    }
    function step(kind, node, at, stop) {
      at = at === undefined ? begin(node) : at;
      stop = stop === undefined ? statementEnd(node) : stop;
      var p = place(at);
      steps.push({kind: kind, line: p[0], column: p[1], offset: at, 'function': fn.name,
                  text: text.slice(at, stop).split(/\s+/).filter(Boolean).join(' ')});
      return steps.length - 1;
    }
    function stepCall(number) { return '::morvu_step(' + number + ', __builtin_frame_address(0)); '; }
    function call(kind, node) {
      insert(begin(node), stepCall(step(kind, node)));
    }
    function condition(node) {
      var number = step('condition', node, undefined, end(node));
      insert(begin(node), '::morvu_step_if(' + number + ', __builtin_frame_address(0), (');
      insert(end(node), '))', 1);
    }
    function fail(why, node) {
      throw new Error('step_source: ' + why + ' at line ' + place(begin(node))[0] + ' is not stepped');
    }
    function declarations(node) {
      (node.inner || []).forEach(function (child) {
        if (child.kind === 'VarDecl') {
          var p = place(begin(child));
          fn.declarations.push({name: child.name, line: p[0], column: p[1], offset: begin(child)});
        }
      });
    }
    // A branch or a loop's body: a block, or one statement made one.
    function body(node) {
      if (node.kind === 'CompoundStmt') return block(node);
      insert(begin(node), '{ ');
      statement(node);
      insert(statementEnd(node), ' }', 2);
    }
    function block(node) { (node.inner || []).forEach(statement); }
    function statement(node) {
      var kind = node.kind, inner = node.inner || [];
      if (STEPPED_ALONE.indexOf(kind) >= 0) fail(kind, node);
      if (kind === 'CompoundStmt') {
        block(node);
      } else if (kind === 'NullStmt') {
        // nothing runs
      } else if (kind === 'IfStmt') {
        if (node.hasInit || node.hasVar) fail('an if with a declaration', node);
        condition(inner[0]);
        body(inner[1]);
        if (node.hasElse) body(inner[2]);
      } else if (kind === 'WhileStmt') {
        if (node.hasVar) fail('a while with a declaration', node);
        condition(inner[0]);
        body(inner[1]);
      } else if (kind === 'ForStmt') {
        var init = inner[0], test = inner[2], next = inner[3], loop = inner[4];
        if (init.kind) {
          insert(begin(node), stepCall(step('statement', init, undefined, end(init))));
          declarations(init);
        }
        if (test.kind) condition(test);
        if (next.kind) {
          var number = step('statement', next, undefined, end(next));
          insert(begin(next), '(::morvu_step(' + number + ', __builtin_frame_address(0)), ');
          insert(end(next), ')', 1);
        }
        body(loop);
      } else if (kind === 'ReturnStmt') {
        call('return', node);
        if (inner.length) {
          insert(begin(inner[0]), '::morvu_step_returns(');
          insert(end(inner[0]), ')', 1);
        }
      } else {
        if (kind === 'DeclStmt') declarations(node);
        call('statement', node);
      }
    }
    function define(node) {
      var parts = (node.inner || []).filter(function (child) { return child.kind; });
      var last = parts[parts.length - 1];
      if (!last || last.kind !== 'CompoundStmt') return;
      fn = {name: node.name, declarations: []};
      parts.forEach(function (part) {
        if (part.kind === 'ParmVarDecl' && 'name' in part) {
          var p = place(begin(part));
          fn.declarations.push({name: part.name, line: p[0], column: p[1], offset: begin(part)});
        }
      });
      functions.push(fn);
      block(last);
      var statements = (last.inner || []).filter(function (child) { return child.kind; });
      var valued = !/^void/.test(node.type.qualType);
      if (!valued && !(statements.length && statements[statements.length - 1].kind === 'ReturnStmt')) {
        var closing = end(last) - 1;
        insert(closing, stepCall(step('end', last, closing, closing + 1)));
      }
    }
    // Every function defined in the operation's own file.
    function walk(node, ours) {
      ours = '_ours' in node ? node._ours : ours;
      if (node.kind === 'FunctionDecl' && ours) define(node);
      else if (node.kind === 'NamespaceDecl') (node.inner || []).forEach(function (c) { walk(c, ours); });
    }
    function result() {
      // At one offset: what closes there (the inner first), then what opens
      // there in the order the walk opened it (the outer first).
      var sequence = inserts.map(function (e, i) { return [e, i]; }).sort(function (a, b) {
        var x = a[0], y = b[0];
        return x[0] - y[0] || (x[1] ? 0 : 1) - (y[1] ? 0 : 1) || x[1] - y[1] || a[1] - b[1];
      });
      var out = [], at = 0;
      sequence.forEach(function (e) {
        out.push(text.slice(at, e[0][0]), e[0][2]);
        at = e[0][0];
      });
      out.push(text.slice(at));
      return out.join('');
    }
    return {walk: walk, result: result, steps: steps, functions: functions};
  }

  // Which nodes are in the operation's own file: the dump names a file only
  // where it changes, so the walk carries the last one named.
  function markFiles(node, state, operation) {
    if (Array.isArray(node)) {
      node.forEach(function (value) { markFiles(value, state, operation); });
    } else if (node && typeof node === 'object') {
      var loc = node.loc;
      var located = loc && typeof loc === 'object' && !Array.isArray(loc);
      if (located && 'file' in loc) state.file = loc.file;
      if ('kind' in node && located) node._ours = state.file.replace(/^[./]+/, '') === operation;
      Object.keys(node).forEach(function (key) {
        if (key !== 'loc' && key !== '_ours') markFiles(node[key], state, operation);
      });
    }
  }

  // The stepping copy of `text` (the file `operation`, named so in the
  // dump) from the compiler's dump of it: {source, steps, functions}.
  // `named` is the file's name as the copy's #line gives it to the debug
  // information.
  function instrument(text, dump, operation, named) {
    var stepper = Stepper(text), state = {file: ''};
    parseDump(dump).forEach(function (node) {
      markFiles(node, state, operation);
      stepper.walk(node, false);
    });
    if (stepper.steps.length === 0) throw new Error('step_source: no statement of ' + operation + ' found');
    return {source: '#include "web/step_calls.h"\n#line 1 "' + named + '"\n' + stepper.result(),
            steps: stepper.steps, functions: stepper.functions};
  }

  // The statements file as the build has written it (one space a level).
  function statementsText(made) {
    return JSON.stringify({steps: made.steps, functions: made.functions}, null, 1);

  }

  function main(argv) {
    if (argv.length !== 5) {
      process.stderr.write('usage: step_source.js COMPILER SOURCE_DIR OPERATION.cpp OUT.cpp OUT.json\n');
      process.exit(2);
    }
    var fs = require('fs'), childProcess = require('child_process');
    var compiler = argv[0], sourceDir = argv[1], operation = argv[2];
    var dump = childProcess.execFileSync(compiler, ['-I' + sourceDir].concat(dumpArguments(operation)),
      {cwd: sourceDir, encoding: 'utf8', maxBuffer: 1 << 30});
    var text = fs.readFileSync(sourceDir + '/' + operation, 'utf8');
    var made = instrument(text, dump, operation, sourceDir + '/' + operation);
    fs.writeFileSync(argv[3], made.source);
    fs.writeFileSync(argv[4], statementsText(made));
  }

  var api = {dumpArguments: dumpArguments, instrument: instrument, parseDump: parseDump};
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
    if (require.main === module) {
      try {
        main(process.argv.slice(2));
      } catch (error) {
        process.stderr.write(String(error.message || error) + '\n');
        process.exit(1);
      }
    }
  } else {
    root.morvuStepSource = api;
  }
})(this);
