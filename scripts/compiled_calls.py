"""The functions of other libraries a source's compiled code calls or names, and the texts it holds,
each with the line that does so.

A source is compiled by clang to its intermediate code, unoptimised (nothing inlined, nothing
dropped): every call of a function defined elsewhere is then a call of its symbol, whatever alias,
macro, template or inline wrapper the source wrote it through, and the line tables say which line
of which file holds it. A call made inside an inline function of a system header (a library's own
wrapper, std::optional::emplace, a stream's constructor, ...) is told at the line of the project's
code that calls the wrapper. A function named without a call (its address kept, in a table of the
function's own or of the source's) counts as called where the code names it or the table. A text is
read as the compiler made it, its adjacent quoted pieces joined, wherever the code uses it.
scripts/check_sources.py writes the intermediate code of every program source (src/ and tools/) as
it parses it; scripts/check_opens.py reads the calls from it and judges them.
"""
import os
import re

# The intermediate code of one source, unoptimised, with line tables: the compile command of the
# build's own (any output dropped) is given these in place of it.
IR_ARGUMENTS = ["-S", "-emit-llvm", "-Xclang", "-disable-llvm-passes", "-gline-tables-only", "-w", "-o", "-"]


def code_path(build, relative):
    """Where the intermediate code of the program source at relative (a path below the checkout,
    "src/..." with forward slashes) is kept in the build folder."""
    return build / "ir" / f"{relative}.ll"


SYMBOL = re.compile(r'@("(?:[^"\\]|\\.)*"|[-\w.$]+)')
DEFINE = re.compile(r'^define [^@]*@("(?:[^"\\]|\\.)*"|[-\w.$]+)\(.*!dbg !(\d+)')
DECLARE = re.compile(r'^declare [^@]*@("(?:[^"\\]|\\.)*"|[-\w.$]+)\(', re.M)
DBG = re.compile(r'!dbg !(\d+)')
METADATA = re.compile(r'^!(\d+) = (?:distinct )?!(DILocation|DISubprogram|DILexicalBlock|DILexicalBlockFile|DIFile)\((.*)\)$')
# A global of the module: its name, and the rest of its line (what it holds).
GLOBAL = re.compile(r'^@("(?:[^"\\]|\\.)*"|[-\w.$]+) = (.*)$')
BYTES = re.compile(r'\bc"((?:[^"\\]|\\[0-9A-Fa-f]{2}|\\\\)*)"')
WIDE = re.compile(r'\[(\d+) x i(16|32)\] \[((?:i(?:16|32) -?\d+(?:, )?)*)\]')
# The class machinery the compiler makes (tables of virtual functions, type names), which names the
# functions a class inherits without any code of the source naming them.
MACHINERY = re.compile(r'_ZT[VTICS]|llvm\.')
FIELD = re.compile(r'(\w+): (?:!(\d+)|"((?:[^"\\]|\\.)*)"|(\d+))')


def _text(held):
    """The text a global holds, as the compiler left it (its pieces joined), or None."""
    found = BYTES.search(held)
    if found:
        raw = re.sub(r'\\([0-9A-Fa-f]{2})', lambda m: chr(int(m.group(1), 16)), found.group(1))
        return raw.replace("\\\\", "\\").rstrip("\0")
    found = WIDE.search(held)
    if found:
        units = [int(v.split()[1]) for v in found.group(3).split(", ") if v]
        if found.group(2) == "16":
            return b"".join(u.to_bytes(2, "little", signed=u < 0) for u in units).decode("utf-16-le", "replace").rstrip("\0")
        return "".join(chr(u) for u in units if 0 <= u < 0x110000).rstrip("\0")
    return None


def _symbol(token):
    return token[1:-1] if token.startswith('"') else token


def _arguments(line, symbol):
    """The arguments a call of symbol on the line passes: each a whole number where the code gives
    it as one, else None; () where the line only names the function."""
    at = line.find("@" + symbol + "(")
    if at < 0 or not re.search(r"\b(?:call|invoke)\b", line[:at]):
        return ()
    line = re.sub(r'"[^"]*"', "x", line[at + len(symbol) + 2:])  # quoted type names hold brackets
    arguments, depth, start = [], 0, 0
    for i in range(len(line)):
        if line[i] in "([{<":
            depth += 1
        elif line[i] in ")]}>" and depth:
            depth -= 1
        elif line[i] == ")" or (line[i] == "," and not depth):
            value = line[start:i].split()[-1] if line[start:i].split() else ""
            arguments.append(int(value) if re.fullmatch(r"-?\d+", value) else None)
            start = i + 1
            if line[i] == ")":
                break
    return tuple(arguments)


def declared_functions(text):
    """The symbols of the functions defined elsewhere that the intermediate code names."""
    return {_symbol(m.group(1)) for m in DECLARE.finditer(text)}


class _Module:
    """The parts of one source's intermediate code the calls are read from."""

    def __init__(self, text):
        self.nodes = {}  # metadata number: (kind, fields)
        self.defined = {}  # function: (its debug node, [(symbol it references, debug node or None)])
        self.declared = declared_functions(text)
        self.globals = {}  # global: what its initial value names
        self.texts = {}  # global: the text it holds
        self.shared = set()  # globals every source that uses them makes anew
        self.source = None  # the file the module was compiled from
        lines = text.split("\n")
        current = None
        for at, line in enumerate(lines):
            if line.startswith("!"):
                found = METADATA.match(line)
                if found:
                    fields = {m.group(1): next((g for g in m.groups()[1:] if g is not None), "")
                              for m in FIELD.finditer(found.group(3))}
                    self.nodes[found.group(1)] = (found.group(2), fields)
            elif line.startswith("@"):
                found = GLOBAL.match(line)
                if found and not MACHINERY.match(_symbol(found.group(1))):
                    name = _symbol(found.group(1))
                    self.globals[name] = {_symbol(t) for t in SYMBOL.findall(found.group(2))} - {name}
                    if re.match(r"(?:\w+ )*(?:linkonce|weak|available_externally)", found.group(2)):
                        self.shared.add(name)  # a header's or a template's, made in every source
                    held = _text(found.group(2))
                    if held is not None:
                        self.texts[name] = held
            elif line.startswith("source_filename = "):
                self.source = line.split("=", 1)[1].strip().strip('"')
            elif line.startswith("define "):
                found = DEFINE.match(line)
                current = []
                self.defined[_symbol(found.group(1)) if found else line] = (found.group(2) if found else None, current)
            elif line.startswith("}"):
                current = None
            elif current is not None and "@" in line:
                tokens = [_symbol(t) for t in SYMBOL.findall(line)]
                if not tokens:
                    continue
                where = DBG.search(line) or (at + 1 < len(lines) and DBG.search(lines[at + 1]))
                for token in tokens:
                    current.append((token, where.group(1) if where else None, _arguments(line, token)))

    def site(self, node):
        """(file, line) of a debug node: a location, or a function's own."""
        line = 0
        seen = 0
        while node in self.nodes and seen < 100:
            seen += 1
            kind, fields = self.nodes[node]
            if kind == "DIFile":
                return os.path.normpath(os.path.join(fields.get("directory", ""), fields.get("filename", ""))), line
            if kind in ("DILocation", "DISubprogram") and not line:
                line = int(fields.get("line", 0))
            node = fields.get("file") if kind != "DILocation" else fields.get("scope")
        return None, line


def external_calls(text, is_own, wanted_text=None):
    """(symbol, file, line, arguments) for each function defined elsewhere that the code at a file
    is_own holds calls or takes the address of, directly, through inline code of other files or
    through a table (a global) it names; the arguments are those of a direct call
    (compiled_calls._arguments), None otherwise. With wanted_text (a test of a text), also
    ("", file, line, text) for each text it uses that the test takes."""
    module = _Module(text)
    reach = {}

    def reached(function, path=()):
        """The external functions a function not of the project calls, through any of its kind."""
        if function in reach:
            return reach[function]
        if function in path:
            return set()
        found = set()
        for symbol, _, _ in module.defined[function][1]:
            if symbol in module.declared:
                found.add(symbol)
            elif symbol in module.defined and not own_function(symbol):
                found |= reached(symbol, path + (function,))
        if not path:
            reach[function] = found
        return found

    def held(name, seen):
        """The external functions and the texts a global names, through the globals and the
        functions not of the project it names."""
        if name in seen:
            return set(), set()
        seen.add(name)
        functions, texts = set(), set()
        if name in module.texts:
            texts.add(module.texts[name])
        for symbol in module.globals.get(name, ()):
            if symbol in module.declared:
                functions.add(symbol)
            elif symbol in module.globals:
                more = held(symbol, seen)
                functions |= more[0]
                texts |= more[1]
            elif symbol in module.defined and not own_function(symbol):
                functions |= reached(symbol)
        return functions, texts

    def own_function(function):
        path, _ = module.site(module.defined[function][0])
        return path is not None and is_own(path)

    calls = set()
    named = set()  # the globals the project's code names
    for function, (node, references) in module.defined.items():
        if not own_function(function):
            continue
        home = module.site(node)
        for symbol, where, arguments in references:
            path, line = module.site(where) if where else home
            if path is None or not is_own(path):
                path, line = home
            if symbol in module.declared:
                calls.add((symbol, path, line, arguments))
            elif symbol in module.defined and symbol != function and not own_function(symbol):
                calls.update((inner, path, line, None) for inner in reached(symbol))
            elif symbol in module.globals:
                named.add(symbol)
                functions, texts = held(symbol, set())
                calls.update((inner, path, line, None) for inner in functions)
                if wanted_text:
                    calls.update(("", path, line, t) for t in texts if wanted_text(t))
    # A table no code of the source names, kept for other sources: told at the source's line that
    # names it (the line tables place no global).
    if module.source:
        for name in module.globals:
            if name in named or name.startswith(".") or name in module.shared:
                continue
            functions, texts = held(name, set())
            texts = {t for t in texts if wanted_text and wanted_text(t)}
            if functions or texts:
                path, line = _place_of(module.source, name)
                if path and is_own(path):
                    calls.update((inner, path, line, None) for inner in functions)
                    calls.update(("", path, line, t) for t in texts)
    return sorted(calls, key=repr)


def _place_of(source, symbol):
    """The source file and the first line of it that names a global (by the last part of its
    name), or line 1."""
    path = os.path.abspath(source)
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    except OSError:
        return None, 0
    word = re.findall(r"\d+([A-Za-z_]\w*)", symbol)
    word = word[-1] if word else symbol
    for number, line in enumerate(lines, 1):
        if re.search(r"\b" + re.escape(word) + r"\b", line):
            return path, number
    return path, 1
