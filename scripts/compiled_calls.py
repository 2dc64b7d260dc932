"""The functions of other libraries a source's compiled code calls, each with the line that calls it.

A source is compiled by clang to its intermediate code, unoptimised (nothing inlined, nothing
dropped): every call of a function defined elsewhere is then a call of its symbol, whatever alias,
macro, template or inline wrapper the source wrote it through, and the line tables say which line
of which file holds it. A call made inside an inline function of a system header (a library's own
wrapper, std::optional::emplace, a stream's constructor, ...) is told at the line of the project's
code that calls the wrapper. scripts/check_sources.py writes the intermediate code of every source
under src/ as it parses it; scripts/check_opens.py reads the calls from it and judges them.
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
FIELD = re.compile(r'(\w+): (?:!(\d+)|"((?:[^"\\]|\\.)*)"|(\d+))')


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
        lines = text.split("\n")
        current = None
        for at, line in enumerate(lines):
            if line.startswith("!"):
                found = METADATA.match(line)
                if found:
                    fields = {m.group(1): next((g for g in m.groups()[1:] if g is not None), "")
                              for m in FIELD.finditer(found.group(3))}
                    self.nodes[found.group(1)] = (found.group(2), fields)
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


def external_calls(text, is_own):
    """(symbol, file, line, arguments) for each function defined elsewhere that the code at a file
    is_own holds calls or takes the address of, directly or through inline code of other files; the
    arguments are those of a direct call (compiled_calls._arguments), None through other code."""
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

    def own_function(function):
        path, _ = module.site(module.defined[function][0])
        return path is not None and is_own(path)

    calls = set()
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
    return sorted(calls, key=repr)
