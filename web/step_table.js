// The variables of a stepping module's functions, read from its own debug
// information (DWARF 4, as clang writes it into a WebAssembly module's custom
// sections): for each function of the operation's file, each parameter and
// local with its offset from the function's frame base (DW_OP_fbreg), what
// it holds (a node's address, a reference to one, or a value of so many
// bytes), the code its lexical block covers (offsets into the module's file)
// and where the source declares it. One reader for both users: the build
// (web/step_table.py runs it under Node.js) and the lab's worker, on a
// learner's module.
//
//   node step_table.js FULL.wasm OPERATION.cpp STATEMENTS.json
//
// prints the functions as JSON.
(function (root) {
  'use strict';

  var TAG = {compile_unit: 0x11, subprogram: 0x2e, formal_parameter: 0x05, variable: 0x34,
             lexical_block: 0x0b, typedef: 0x16, const_type: 0x26, volatile_type: 0x35,
             pointer_type: 0x0f, reference_type: 0x10, rvalue_reference_type: 0x42, base_type: 0x24};
  var AT = {name: 0x03, byte_size: 0x0b, stmt_list: 0x10, low_pc: 0x11, high_pc: 0x12,
            comp_dir: 0x1b, location: 0x02, decl_file: 0x3a, decl_line: 0x3b, encoding: 0x3e,
            type: 0x49, ranges: 0x55};
  var ATE = {boolean: 0x02, signed: 0x05, signed_char: 0x06, signed_fixed: 0x0d};
  var OP_FBREG = 0x91;

  function Reader(bytes, at) {
    var r = {at: at || 0};
    r.u8 = function () { return bytes[r.at++]; };
    r.u16 = function () { var v = bytes[r.at] | bytes[r.at + 1] << 8; r.at += 2; return v; };
    r.u32 = function () {
      var v = (bytes[r.at] | bytes[r.at + 1] << 8 | bytes[r.at + 2] << 16 | bytes[r.at + 3] << 24) >>> 0;
      r.at += 4;
      return v;
    };
    r.u64 = function () { var low = r.u32(); return r.u32() * 4294967296 + low; };
    r.uleb = function () {
      var v = 0, scale = 1, b;
      do { b = bytes[r.at++]; v += (b & 0x7f) * scale; scale *= 128; } while (b & 0x80);
      return v;
    };
    r.sleb = function () {
      var v = 0, scale = 1, b;
      do { b = bytes[r.at++]; v += (b & 0x7f) * scale; scale *= 128; } while (b & 0x80);
      return b & 0x40 ? v - scale : v;
    };
    r.cstring = function () {
      var end = r.at;
      while (bytes[end] !== 0) ++end;
      var s = new TextDecoder().decode(bytes.subarray(r.at, end));
      r.at = end + 1;
      return s;
    };
    r.block = function (size) { var b = bytes.subarray(r.at, r.at + size); r.at += size; return b; };
    return r;
  }

  // The module's sections: where the code section's contents begin (the
  // debug information's addresses count from there) and the custom ones.
  function sections(bytes) {
    var r = Reader(bytes, 8), found = {code: -1, custom: {}};
    while (r.at < bytes.length) {
      var id = r.u8(), size = r.uleb(), start = r.at;
      if (id === 10) found.code = start;
      if (id === 0) {
        var length = r.uleb(), name = new TextDecoder().decode(bytes.subarray(r.at, r.at + length));
        r.at += length;
        found.custom[name] = bytes.subarray(r.at, start + size);
      }
      r.at = start + size;
    }
    return found;
  }

  // One attribute's value in the form it is written in.
  function value(r, form, unit, strings) {
    switch (form) {
      case 0x01: return r.u32();                               // addr (wasm32)
      case 0x0b: return r.u8();                                // data1
      case 0x05: return r.u16();                               // data2
      case 0x06: return r.u32();                               // data4
      case 0x07: return r.u64();                               // data8
      case 0x0d: return r.sleb();                              // sdata
      case 0x0f: return r.uleb();                              // udata
      case 0x08: return r.cstring();                           // string
      case 0x0e: return Reader(strings, r.u32()).cstring();    // strp
      case 0x11: return unit + r.u8();                         // ref1
      case 0x12: return unit + r.u16();                        // ref2
      case 0x13: return unit + r.u32();                        // ref4
      case 0x14: return unit + r.u64();                        // ref8
      case 0x15: return unit + r.uleb();                       // ref_udata
      case 0x10: return r.u32();                               // ref_addr
      case 0x0c: return r.u8();                                // flag
      case 0x19: return 1;                                     // flag_present
      case 0x17: return r.u32();                               // sec_offset
      case 0x18: return r.block(r.uleb());                     // exprloc
      case 0x0a: return r.block(r.u8());                       // block1
      case 0x03: return r.block(r.u16());                      // block2
      case 0x04: return r.block(r.u32());                      // block4
      case 0x09: return r.block(r.uleb());                     // block
      case 0x20: return r.u64();                               // ref_sig8
      default: throw new Error('step_table: a DWARF form 0x' + form.toString(16) + ' it does not read');
    }
  }

  // The file names of a line table (DWARF 4), by number, each joined to its
  // directory as the compiler gave it.
  function fileNames(line, offset, compDir) {
    var r = Reader(line, offset);
    var length = r.u32(), version = r.u16();
    if (version > 4) throw new Error('step_table: a line table of DWARF ' + version + ', not 2 to 4');
    r.u32();  // header length
    r.u8();   // minimum instruction length
    if (version >= 4) r.u8();
    r.u8(); r.u8(); r.u8();
    var opcodeBase = r.u8();
    r.at += opcodeBase - 1;
    var dirs = [compDir];
    for (var d = r.cstring(); d !== ''; d = r.cstring()) dirs.push(d);
    var files = [null];
    for (var f = r.cstring(); f !== ''; f = r.cstring()) {
      var dir = r.uleb();
      r.uleb(); r.uleb();
      files.push(f[0] === '/' || !dirs[dir] ? f : dirs[dir] + '/' + f);
    }
    void length;
    return files;
  }

  // Every entry of every unit: {offset, tag, at: {attribute: value},
  // children, parent}, a unit's file names beside it.
  function entries(custom) {
    var info = custom['.debug_info'], abbrev = custom['.debug_abbrev'];
    var strings = custom['.debug_str'] || new Uint8Array(0);
    if (!info || !abbrev) throw new Error('step_table: the module has no debug information');
    var units = [], r = Reader(info, 0);
    while (r.at < info.length) {
      var unit = r.at, length = r.u32(), next = r.at + length, version = r.u16();
      if (version < 2 || version > 4) throw new Error('step_table: DWARF ' + version + ', not 2 to 4');
      var table = abbreviations(abbrev, r.u32());
      r.u8();  // the address size, 4
      var top = null, stack = [];
      while (r.at < next) {
        var offset = r.at, code = r.uleb();
        if (code === 0) { stack.pop(); continue; }
        var a = table[code];
        var entry = {offset: offset, tag: a.tag, at: {}, children: [], parent: stack[stack.length - 1] || null};
        a.fields.forEach(function (field) {
          var form = field[1];
          while (form === 0x16) form = r.uleb();  // indirect
          entry.at[field[0]] = value(r, form, unit, strings);
          if (field[0] === AT.high_pc && form === 0x01) entry.highIsAddress = true;
        });
        if (entry.parent) entry.parent.children.push(entry);
        else top = entry;
        if (a.children) stack.push(entry);
      }
      r.at = next;
      if (top) units.push(top);
    }
    return units;
  }

  function abbreviations(abbrev, offset) {
    var r = Reader(abbrev, offset), table = {};
    for (var code = r.uleb(); code !== 0; code = r.uleb()) {
      var tag = r.uleb(), children = r.u8() === 1, fields = [];
      for (var name = r.uleb(), form = r.uleb(); name !== 0 || form !== 0; name = r.uleb(), form = r.uleb()) {
        fields.push([name, form]);
      }
      table[code] = {tag: tag, children: children, fields: fields};
    }
    return table;
  }

  // What a variable of the type holds: pointer, reference (to a pointer)
  // or value, and a value's width and sign; null for anything else.
  function resolve(byOffset, type) {
    for (var seen = 0; seen < 16 && type !== undefined; ++seen) {
      var t = byOffset[type];
      if (!t) return null;
      if (t.tag === TAG.typedef || t.tag === TAG.const_type || t.tag === TAG.volatile_type) {
        type = t.at[AT.type];
      } else if (t.tag === TAG.pointer_type) {
        return {holds: 'pointer', size: 4};
      } else if (t.tag === TAG.reference_type || t.tag === TAG.rvalue_reference_type) {
        return {holds: 'reference', size: 4, to: resolve(byOffset, t.at[AT.type])};
      } else if (t.tag === TAG.base_type) {
        var e = t.at[AT.encoding];
        return {holds: 'value', size: t.at[AT.byte_size],
                signed: e === ATE.signed || e === ATE.signed_char || e === ATE.signed_fixed,
                truth: e === ATE.boolean};
      } else {
        return null;
      }
    }
    return null;
  }

  function normalized(path) {
    var out = [];
    path.split('/').forEach(function (part, i) {
      if (part === '..' && out.length && out[out.length - 1] !== '..' && out[out.length - 1] !== '') out.pop();
      else if (part !== '.' && (part !== '' || i === 0)) out.push(part);
    });
    return out.join('/') || '.';
  }

  // The operation file's functions, each with its variables. `declared`:
  // each function's declarations, by name, as web/step_source.js found them.
  function variables(bytes, operation, declared) {
    var s = sections(bytes), code = s.code;
    var units = entries(s.custom), functions = [];
    var line = s.custom['.debug_line'];
    units.forEach(function (unit) {
      var byOffset = {};
      (function index(e) { byOffset[e.offset] = e; e.children.forEach(index); })(unit);
      var files = line && AT.stmt_list in unit.at ? fileNames(line, unit.at[AT.stmt_list], unit.at[AT.comp_dir]) : [];
      var base = unit.at[AT.low_pc] || 0;
      var rangeList = s.custom['.debug_ranges'];
      function ranges(offset) {
        var r = Reader(rangeList, offset), out = [], from = base;
        for (;;) {
          var low = r.u32(), high = r.u32();
          if (low === 0 && high === 0) return out;
          if (low === 0xffffffff) from = high;
          else out.push([code + from + low, code + from + high]);
        }
      }
      function blockOf(e) {
        for (var outer = e.parent; outer && outer.tag !== TAG.subprogram; outer = outer.parent) {
          if (outer.tag !== TAG.lexical_block) continue;
          if (AT.low_pc in outer.at) {
            var low = outer.at[AT.low_pc], high = outer.at[AT.high_pc];
            // A high_pc written as a length (a data form) counts from low_pc.
            return [[code + low, code + (outer.highIsAddress ? high : low + high)]];
          }
          return ranges(outer.at[AT.ranges]);
        }
        return null;
      }
      function visit(e, current) {
        if (e.tag === TAG.subprogram) {
          current = null;
          var where = files[e.at[AT.decl_file]] || '';
          if (AT.low_pc in e.at && normalized(where).endsWith(operation)) {
            current = {name: e.at[AT.name] || '', variables: [], returns: resolve(byOffset, e.at[AT.type])};
            functions.push(current);
          }
        } else if (current && (e.tag === TAG.formal_parameter || e.tag === TAG.variable)) {
          var name = e.at[AT.name] || '', location = e.at[AT.location];
          var frame = fbreg(location);
          if (frame === null) throw new Error(operation + ': ' + name + ' has no place in the frame');
          var held = resolve(byOffset, e.at[AT.type]);
          if (held) {
            var lineNumber = e.at[AT.decl_line] || 0;
            var place = (declared[current.name] || []).filter(function (d) {
              return d.name === name && d.line === lineNumber;
            });
            if (place.length === 0) {
              throw new Error(operation + ': ' + name + ' of ' + current.name + ' (line ' + lineNumber +
                              ') is not among its declarations');
            }
            var entry = {name: name, frame: frame, line: lineNumber, declared: place[0].offset,
                         parameter: e.tag === TAG.formal_parameter, block: blockOf(e)};
            Object.keys(held).forEach(function (k) { entry[k] = held[k]; });
            current.variables.push(entry);
          }
        }
        e.children.forEach(function (c) { visit(c, current); });
      }
      visit(unit, null);
    });
    return functions;
  }

  // A location that is one DW_OP_fbreg: its offset, else null.
  function fbreg(location) {
    if (!(location instanceof Uint8Array) || location[0] !== OP_FBREG) return null;
    var r = Reader(location, 1), offset = r.sleb();
    return r.at === location.length ? offset : null;
  }

  // The functions of the stepped operation, checked against its steps.
  function table(bytes, operation, statements) {
    var declared = {};
    statements.functions.forEach(function (f) { declared[f.name] = f.declarations; });
    var functions = variables(bytes, operation, declared);
    var have = functions.map(function (f) { return f.name; });
    var missing = statements.steps.map(function (s) { return s['function']; })
      .filter(function (name, i, all) { return have.indexOf(name) < 0 && all.indexOf(name) === i; }).sort();
    if (missing.length) throw new Error('no debug information for ' + missing.join(', '));
    return functions;
  }

  var api = {table: table, variables: variables, sections: sections};
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
    if (require.main === module) {
      var argv = process.argv.slice(2);
      if (argv.length !== 3) {
        process.stderr.write('usage: step_table.js FULL.wasm OPERATION.cpp STATEMENTS.json\n');
        process.exit(2);
      }
      var fs = require('fs');
      try {
        var functions = table(new Uint8Array(fs.readFileSync(argv[0])), argv[1],
                              JSON.parse(fs.readFileSync(argv[2], 'utf8')));
        process.stdout.write(JSON.stringify(functions) + '\n');
      } catch (error) {
        process.stderr.write(argv[0] + ': ' + String(error.message || error) + '\n');
        process.exit(1);
      }
    }
  } else {
    root.morvuStepTable = api;
  }
})(this);
