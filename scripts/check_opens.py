#!/usr/bin/env python3
"""Checks that the program opens files only through its one opener.

dao::OpenPlainFile (src/dao/PlainFiles.h) opens a file as a plain file only, without waiting on a
pipe, and follows a link only where the request allows it; dao::OpenForReading,
vey::ReadProgramFolderFile and the own-file functions go through it. Any other opening of a file by
its name under src/ (a QFile given a name, QSaveFile, QSettings on a file, the C and C++ library's
own opens, sqlite3_open, zip_open, QFile::copy, ...) picks a rule of its own: it fails this check,
named by file, line and what it is, unless it stands in ALLOWED below with its reason. An entry of
ALLOWED stands for the one line it names, its text read outside remarks and quoted texts (a second
line of the same text is named); one that matches nothing any more fails too, so the list stays the
list of what there is.
Opening a folder (O_DIRECTORY, O_PATH) is no opening of a file; nor is a QFile given a descriptor.

    check_opens.py [src folder]   exit status 0 when clean, 1 with one line per fault
    check_opens.py --self-test    plants openings in a tree of its own and checks they are named
"""
import pathlib
import re
import sys
import tempfile

# (file under src/, text of the line the opening stands on, why it may open by name).
ALLOWED = [
    ("dao/PlainFiles.cpp", "Descriptor fd(::openat(folder, name.constData(), request.flags",
     "the opener itself, for a name the user chose"),
    ("dao/PlainFiles.cpp", "Descriptor fd(::openat(at, last.constData(), request.flags",
     "the opener itself"),
    ("dao/HeldFolders.cpp", "return ::open(kRandomSource, O_RDONLY | O_CLOEXEC);",
     "the system's random source, /dev/urandom, which the database engine reads to seed itself: that "
     "fixed name of the system's only, for reading; every other open of the engine goes through the "
     "opener"),
    ("dao/Database.cpp", "sqlite3_open_v2(",
     "SQLite opens a dataset by its name (it names its journal by it); Database::open takes only a "
     "plain file there first, and the engine's opens go through HeldFolders"),
    ("dao/template/make_template.cpp", "sqlite3_open(",
     "a build-time tool that makes the data template from the build's own SQL files"),
    ("dao/template/make_template.cpp", "std::ifstream in(",
     "a build-time tool reading the build's own SQL files"),
    ("veyshared/OwnFiles.cpp", "Descriptor file(::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK",
     "opened only to be removed: a link is not followed, a pipe not waited on, and nothing is read"),
    ("veyshared/OwnFiles.cpp", "file = Descriptor(::openat(at, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK",
     "the same, for a file this account may write but not read"),
    ("veyshared/FileAndPath.cpp", "const Descriptor own(::openat(",
     "opened only to give a file the access of its folder (ShareLikeItsFolder): a link is not followed, "
     "a pipe not waited on, and nothing is read or written"),
    ("veyshared/WholeFileCopy.cpp", "O_TMPFILE",
     "the new copy of a file written whole: a file with no name yet, made new in the held folder"),
    ("veyshared/WholeFileCopy.cpp", "m_copy = Descriptor(::openat(m_folder.get(), m_copyName.constData(),",
     "the same where the system has no unnamed files: a name of its own, made new (O_EXCL)"),
    ("veyshared/FileAndPathDataset.cpp", "QFile::copy(datasetPath, target)",
     "the dataset's backup, made at a name no entry took, in the program's own backup folder"),
    ("veyshared/FileAndPathDataset.cpp", "QFile::copy(backupFile, staging)",
     "the backup put back, through a staging name of its own beside the dataset"),
]

# What opens a file by its name, as the program's sources write it.
PATTERNS = [
    ("a QFile given a name", re.compile(r"\bQFile\s+\w+\s*\(\s*(?!\))|\bQFile\s*\(\s*(?!\))"
                                        r"|\bQFile(?:\s+\w+)?\s*\{[^}\n]*[^}\s][^}\n]*\}"
                                        r"|<\s*QFile\s*>\s*\(\s*(?!\))|(?:\.|->)\s*setFileName\s*\(")),
    ("a QFile opened by its name", re.compile(r"\.open\s*\(\s*(?:QIODevice|QFile|QIODeviceBase)::")),
    ("QFile::copy", re.compile(r"\bQFile::copy\s*\(")),
    ("std::filesystem's copy", re.compile(r"\b(?:std::filesystem|fs)::copy(?:_file)?\s*\(")),
    ("a Qt file class that opens by name", re.compile(r"\b(?:QSaveFile|QTemporaryFile|QLockFile|QSettings)\b")),
    ("a C++ file stream", re.compile(r"\bstd::(?:basic_|w)?(?:i|o)?fstream\b")),
    ("the C library's fopen", re.compile(r"\b(?:fopen|freopen|fdopen64|fopen64)\s*\(")),
    ("the system's open", re.compile(r"(?<![\w.>:])(?:::(?:open|open64)|(?:::)?(?:openat|openat2|creat))\s*\(")),
    # Written without "::" it is told from the program's own functions named open by its flags.
    ("the system's open", re.compile(r"(?<![\w.>:~])open(?:64)?\s*\((?=[^;]*\bO_(?:RDONLY|WRONLY|RDWR)\b)")),
    ("sqlite3_open", re.compile(r"\bsqlite3_open(?:_v2|16)?\s*\(")),
    ("zip_open by name", re.compile(r"\bzip_open\s*\(|\bzip_source_file(?:_create)?\s*\(")),
]

# An opening whose call holds one of these opens a folder, not a file.
FOLDER_FLAGS = re.compile(r"\bO_(?:DIRECTORY|PATH)\b")

STRIP = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\'', re.DOTALL)


def stripped(text):
    """The source with its comments and quoted texts blanked (line breaks kept)."""
    def blank(match):
        found = match.group(0)
        return re.sub(r"[^\n]", " ", found) if found.startswith("/") else '""'
    return STRIP.sub(blank, text)


def call_text(code, at):
    """The text from an opening to the end of its statement."""
    end = code.find(";", at)
    return code[at:end if end >= 0 else len(code)]


def openings(src):
    """(file, line number, line text, what) for each opening of a file by name under src."""
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        original = path.read_text(encoding="utf-8", errors="replace")
        code = stripped(original)
        lines = original.split("\n")
        for what, pattern in PATTERNS:
            for match in pattern.finditer(code):
                if what == "the system's open" and FOLDER_FLAGS.search(call_text(code, match.start())):
                    continue
                number = code.count("\n", 0, match.start()) + 1
                found.append((path.relative_to(src).as_posix(), number, lines[number - 1].strip(), what))
    return found


def check(src, allowed):
    faults = []
    used = {}  # allowed opening: the line it stands for
    for file, number, line, what in openings(src):
        # An allowed opening stands for one line, its text read outside remarks and quoted texts.
        code = stripped(line)
        hits = [i for i, (name, text, _) in enumerate(allowed)
                if name == file and text in code and used.get(i, number) == number]
        if hits:
            used[hits[0]] = number
        else:
            faults.append(f"src/{file}:{number}: {what} opens a file by its name outside the opener: {line}")
    for i, (name, text, _) in enumerate(allowed):
        if i not in used:
            faults.append(f"scripts/check_opens.py: the allowed opening '{text}' in src/{name} is not there any more")
    return faults


def self_test():
    """The check names a planted QFile::open of a path (and the other kinds), and passes a clean tree."""
    planted = {
        "QFile file(path);\n    file.open(QIODevice::ReadOnly);": "a QFile given a name",
        "QFile(path).open(QIODevice::ReadOnly);": "a QFile opened by its name",
        "std::ifstream in(name);": "a C++ file stream",
        "int fd = ::open(name, O_RDONLY);": "the system's open",
        "QSettings settings(path, QSettings::IniFormat);": "a Qt file class that opens by name",
        "zip_open(name, ZIP_RDONLY, &error);": "zip_open by name",
        "QFile::copy(from, to);": "QFile::copy",
        "QFile *file = new QFile; file->setFileName(path);": "a QFile given a name",
        "QFile file{path};": "a QFile given a name",
        "auto file = std::make_unique<QFile>(path);": "a QFile given a name",
        "int fd = open(name, O_RDONLY);": "the system's open",
        "int fd = open64(name, O_RDWR | O_CREAT, 0600);": "the system's open",
        "std::wifstream in(name);": "a C++ file stream",
        "std::basic_ofstream<char> out(name);": "a C++ file stream",
        "std::filesystem::copy_file(from, to);": "std::filesystem's copy",
    }
    clean = ("// QFile file(path); file.open(QIODevice::ReadOnly) in a remark is no opening\n"
             "void f(int fd) {\n    QFile file;\n    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);\n"
             "    const char *said = \"QFile(path).open(QIODevice::ReadOnly)\";\n"
             "    QFile none{};\n}\nclass Kept : public QFile {\n    int open(int) const;\n};\nvoid h() {\n"
             "    int folder = ::open(name, O_RDONLY | O_DIRECTORY);\n}\n")
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        src = pathlib.Path(folder) / "src"
        (src / "x").mkdir(parents=True)
        (src / "x" / "Clean.cpp").write_text(clean)
        if check(src, []):
            failures.append("a clean tree fails: " + "; ".join(check(src, [])))
        if not check(src, [("x/Clean.cpp", "nothing", "stale")]):
            failures.append("an allowed opening that matches nothing passes")
        # An allowed opening stands for the one line it names: not for its text in a remark beside
        # another opening, nor for a second line of the same text.
        broad = {
            "QFile file(path); // as QFile::copy(from, to) does": ("QFile::copy(from, to)", 3),
            "QFile::copy(from, to);\n    QFile::copy(from, to);": ("QFile::copy(from, to)", 4),
        }
        for n, (body, (text, line)) in enumerate(broad.items()):
            plant = src / "x" / f"Broad{n}.cpp"
            plant.write_text("void g()\n{\n    " + body + "\n}\n")
            faults = check(src, [(f"x/Broad{n}.cpp", text, "allowed")])
            if not any(f.startswith(f"src/x/Broad{n}.cpp:{line}: ") for f in faults):
                failures.append(f"hidden by an allowed opening '{text}': {body} ({faults})")
            plant.unlink()
        for n, (body, what) in enumerate(planted.items()):
            plant = src / "x" / f"Planted{n}.cpp"
            plant.write_text("void g()\n{\n    " + body + "\n}\n")
            faults = check(src, [])
            if not any(f.startswith(f"src/x/Planted{n}.cpp:3: {what} ") for f in faults):
                failures.append(f"not named: {body} ({faults})")
            if check(src, [(f"x/Planted{n}.cpp", body.split(";")[0], "allowed")]) and "\n" not in body:
                failures.append(f"named though allowed: {body}")
            plant.unlink()
    for failure in failures:
        print("self-test:", failure)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    faults = check(src, ALLOWED)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
