#!/usr/bin/env python3
"""Checks that the program opens files only through its one opener.

dao::OpenPlainFile (src/dao/PlainFiles.h) opens a file as a plain file only, without waiting on a
pipe, and follows a link only where the request allows it; dao::OpenForReading,
vey::ReadProgramFolderFile and the own-file functions go through it, and a rename, a removal, a
folder made or a change of rights goes through the descriptor of a held folder. Any other call that
opens, reads, runs, renames, removes, makes, resizes or changes a file or a folder by its name picks a
rule of its own: it fails this check, named by file, line and what it is, unless ALLOWED below holds
it for that source file and that function, with its reason. An allowed entry stands for as many
calls as it says (one unless it gives a number): one call more of that function in that file names
every call of it there, and an entry that matches fewer calls than it says, or none, fails too, so
the list stays the list of what there is. Nothing in a source can excuse its own call: the list is
here alone.

The calls are read from the compiled code, not from the text: each program source (every source the
build compiles under src/ and tools/, whatever its name ends in) is compiled alone to its
unoptimised intermediate code (scripts/compiled_calls.py), where every call of a library's function
is a call of its symbol, through any alias, macro, template or inline wrapper, with the line that
makes it; a function named without a call (its address taken, kept in a table) counts as called
where it is named. A database engine's SQL statement is only text: an ATTACH or a VACUUM INTO is
looked for in the texts of the compiled code, as the compiler joined their quoted pieces, and in
the SQL files under src/.

    check_opens.py [build-folder]          compiles src/ and tools/ there (scripts/check_sources.py:
                                           default build-check) and checks; status 0 when clean, 1
                                           with one line per fault
    check_opens.py --reuse [build-folder]  checks what scripts/check_sources.py compiled there just
                                           now (scripts/test.sh runs it right before)
    check_opens.py --self-test [build-folder]  plants calls in a tree of its own (under src/ and
                                           tools/), compiled with the compile command of the build
                                           folder (default build) of a program source, and checks
                                           each is named
"""
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

sys.dont_write_bytecode = True  # no cache of the module below left in the checkout
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import compiled_calls  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent

# (file under the checkout, function as its symbol names it without its parameters, why it may be called[,
# how many calls of it the file makes, one when not given]).
ALLOWED = [
    ("src/dao/PlainFiles.cpp", "openat",
     "the opener itself: each part of a path opened at its folder's descriptor (a folder to go on from, "
     "or its place alone), the name the last (at its folder, or at the end of the links followed)", 4),
    ("src/dao/HeldFolders.cpp", "open",
     "the system's random source, /dev/urandom, which the database engine reads to seed itself: that "
     "fixed name of the system's only, for reading; every other open of the engine goes through the "
     "opener"),
    ("src/dao/Database.cpp", "sqlite3_open_v2",
     "SQLite opens a dataset by its name (it names its journal by it); Database::open takes only a "
     "plain file there first, and the engine's opens go through HeldFolders"),
    ("src/dao/Database.cpp", "VACUUM INTO",
     "compactInto: the engine writes the compacted copy at the new name its callers give (one that "
     "exists is refused), its opens going through HeldFolders as every open of the engine does"),
    ("src/dao/template/make_template.cpp", "sqlite3_open",
     "a build-time tool that makes the data template from the build's own SQL files"),
    ("src/dao/template/make_template.cpp", "std::basic_filebuf<char, std::char_traits<char> >::open",
     "a build-time tool reading the build's own SQL files"),
    ("src/dao/template/make_template.cpp", "remove",
     "a build-time tool removing its own part-made template in the build folder (before it starts, and "
     "where it fails)", 2),
    ("src/dao/template/make_template.cpp", "rename",
     "a build-time tool putting its complete template in place in the build folder"),
    ("src/veyshared/OwnFiles.cpp", "openat",
     "an own file opened only for its rights to be changed (AddOwnerWrite, SetOwnRights): at its "
     "folder's descriptor, no link followed, a pipe not waited on, nothing read or written (for reading, "
     "else for writing where the account may not read it)", 2),
    ("src/veyshared/FileAndPath.cpp", "openat",
     "opened only to give a file the access of its folder (ShareLikeItsFolder): a link is not followed, "
     "a pipe not waited on, and nothing is read or written"),
    ("src/veyshared/WholeFileCopy.cpp", "openat",
     "the new copy of a file written whole: a file with no name yet (O_TMPFILE) or, where the system "
     "has none, a name of its own made new (O_EXCL), in the folder opened for it", 2),
    ("src/veyshared/WholeFileCopy.cpp", "linkat",
     "the unnamed copy given its first name in its folder's descriptor, through this process's own "
     "descriptor of it (/proc/self/fd)"),
    ("src/veyshared/FileAndPathDataset.cpp", "QFile::copy",
     "the dataset's backup, written beside the dataset at a name where nothing stands (a link "
     "included), and the backup put back through a staging name beside the dataset, removed first", 2),
    ("src/app/DesktopSession.cpp", "dlopen",
     "a window system's library (libxcb.so.1, libwayland-client.so.0) loaded by its name from the "
     "system's library folders, only to ask whether its display answers"),
    ("src/app/StartUp.cpp", "QLibrary::QLibrary",
     "the X library (libX11.so.6) loaded by its name from the system's library folders, only to ask "
     "whether F8 is held at the start"),
    ("src/app/DesktopSession.cpp", "dlsym",
     "the functions of the window system's library loaded above, looked up by their names in that "
     "library alone", 7),
    ("src/app/StartUp.cpp", "QLibrary::resolve",
     "the functions of the X library loaded above, looked up by their names in that library alone", 4),
    ("src/app/DesktopLogViewer.cpp", "QDesktopServices::openUrl",
     "a log the run wrote, handed to the desktop's own viewer, which opens it in a program of the "
     "user's choice"),
    ("src/controls/WindowHelpers.cpp", "QDesktopServices::openUrl",
     "the installed help file, handed to the desktop's viewer for help files"),
    ("src/workspace/frmMainLinks.cpp", "QDesktopServices::openUrl",
     "the web page or document a link of the window names, handed to the desktop to show"),
    ("src/appcore/Messages.cpp", "QProcess::startDetached",
     "ShellProg's form by name starts the program its caller names, found on the system's path: "
     "herd/BullList's xdg-open with the bull list's file (the updater is started from its "
     "descriptor, appcore/DetachedStart)"),
]

# What opens, runs, renames, removes, resizes or changes the rights of a file by its name, by the
# symbol of the function its compiled code calls.
KINDS = [
    ("the system's open", r"(?:open|open64|openat|openat64|openat2|__open_2|__open64_2|__openat_2|__openat64_2|creat|creat64"
                          r"|open_by_handle_at|name_to_handle_at)$"),
    ("the C library's fopen", r"(?:fopen|fopen64|freopen|freopen64)$"),
    ("a system call by number", r"syscall$"),
    ("a rename by path", r"(?:rename|renameat|renameat2)$|(?:QFile|QDir)::rename\(|std::filesystem::(?:__cxx11::)?rename\("),
    ("a removal by path", r"(?:unlink|unlinkat|remove)$|QFile::(?:remove|moveToTrash)\(|QDir::(?:remove|removeRecursively)\("
                          r"|std::filesystem::(?:__cxx11::)?remove(?:_all)?\("),
    ("a change of rights by path", r"(?:chmod|lchmod|fchmodat|chown|lchown|fchownat)$|(?:QFile|QFileDevice)::setPermissions\("
                                   r"|std::filesystem::(?:__cxx11::)?permissions\("),
    ("a resize by path", r"(?:truncate|truncate64)$|(?:QFile|QFileDevice)::resize\(|std::filesystem::(?:__cxx11::)?resize_file\("),
    ("a link made by path", r"(?:link|linkat|symlink|symlinkat)$|QFile::link\("
                            r"|std::filesystem::(?:__cxx11::)?create_(?:hard_link|symlink|directory_symlink)\("),
    ("a temporary file by name", r"(?:mkstemp|mkstemp64|mkstemps|mkstemps64|mkostemp|mkostemp64|mkostemps|mkostemps64|mktemp|tmpnam|tempnam)$"
                                 r"|QTemporaryFile::"),
    ("a program run by its name", r"(?:popen|system|execv|execve|execvp|execvpe|execl|execle|execlp|execveat|posix_spawn|posix_spawnp)$"
                                  r"|QProcess::(?:start|startDetached|startCommand|execute|open|setProgram"
                                  r"|setStandardInputFile|setStandardOutputFile|setStandardErrorFile)\("),
    ("a library loaded by its name", r"(?:dlopen|dlmopen)$|QLibrary::(?:QLibrary\(QString|load\(|setFileName)"
                                     r"|QPluginLoader::(?:QPluginLoader\(QString|load\(|setFileName)"),
    ("a QFile given a name", r"QFile::(?:QFile\(QString const&|setFileName\()"),
    ("a QFile opened by its name", r"(?:QFile|QFileDevice)::open\(QFlags"),
    ("a copy by path", r"QFile::copy\(|std::filesystem::(?:__cxx11::)?copy(?:_file|_symlink)?\("),
    ("a Qt file class that opens by name", r"QSaveFile::(?:QSaveFile\(QString|setFileName\()|QSettings::QSettings\("
                                           r"|QLockFile::QLockFile\(|QFileDevice::setFileTime\("),
    ("a C++ file stream", r"std::basic_(?:i|o)?fstream<.*>::(?:basic_(?:i|o)?fstream|open)\((?!\))|std::basic_filebuf<.*>::open\("),
    ("the database engine's open", r"sqlite3_open(?:_v2|16)?$|QSqlDatabase::(?:addDatabase|setDatabaseName|open)\("),
    ("an image file by name", r"(?:QImage|QPixmap)::(?:save|load)\(QString|(?:QImage|QPixmap)::(?:QImage|QPixmap)\((?:QString|char const\*)"
                              r"|QImage(?:Writer|Reader)::(?:QImage(?:Writer|Reader)\(QString|setFileName\()"),
    ("zip_open by name", r"(?:zip_open|zip_source_file|zip_source_file_create)$"),
    ("a function looked up by its name", r"(?:dlsym|dlvsym)$|QLibrary::resolve\("),
    ("a folder made or removed by path", r"(?:mkdir|mkdirat|rmdir)$|QDir::(?:mkdir|mkpath|rmdir|rmpath)\("
                                         r"|std::filesystem::(?:__cxx11::)?create_director(?:y|ies)\("),
    ("a special file made by path", r"(?:mkfifo|mkfifoat|mknod|mknodat|__xmknod|__xmknodat)$"),
    ("a time changed by path", r"(?:utime|utimes|lutimes|futimesat|utimensat)$"
                               r"|std::filesystem::(?:__cxx11::)?last_write_time\(.*,"),
    ("extended attributes by path", r"(?:setxattr|lsetxattr|getxattr|lgetxattr|listxattr|llistxattr|removexattr"
                                    r"|lremovexattr)$"),
    ("a Qt class that reads a named file", r"QIcon::(?:QIcon\(QString|addFile\()|QTranslator::load\("
                                           r"|QResource::(?:registerResource\(QString|QResource\(|setFileName\()"
                                           r"|QFontDatabase::addApplicationFont\(|QMovie::(?:QMovie\(QString|setFileName\()"),
    ("a file handed to the desktop by its name", r"QDesktopServices::openUrl\("),
]
KIND_PATTERNS = [(what, re.compile(pattern)) for what, pattern in KINDS]

# The functions that work from a folder's descriptor, by the place of each descriptor they take: a
# call given a descriptor works in a folder held open, one given a number (AT_FDCWD) works by path.
FOLDER_ARGUMENTS = {"renameat": (0, 2), "renameat2": (0, 2), "unlinkat": (0,), "fchmodat": (0,), "fchownat": (0,),
                    "linkat": (0, 2), "symlinkat": (1,), "mkdirat": (0,), "mkfifoat": (0,), "mknodat": (0,),
                    "__xmknodat": (1,), "futimesat": (0,), "utimensat": (0,), "execveat": (0,), "name_to_handle_at": (0,)}
# The system's opens, by the place of their flags: flags given as a number that ask for a folder
# (O_DIRECTORY or O_PATH, not O_TMPFILE's new file) open no file.
OPEN_FLAGS = {"open": 1, "open64": 1, "__open_2": 1, "__open64_2": 1,
              "openat": 2, "openat64": 2, "__openat_2": 2, "__openat64_2": 2}

# SQL that opens a database file by its name: an ATTACH, or a VACUUM (of any schema) INTO a file.
SQL_OPEN = re.compile(r"\bATTACH\b|\bVACUUM(?:\s+(?:\w+|\"[^\"]*\"|\[[^\]]*\]|`[^`]*`))?\s+INTO\b", re.IGNORECASE)


def sql_words(found):
    """What ALLOWED names an SQL opening by: ATTACH, or VACUUM INTO."""
    return "ATTACH" if found.group(0).upper().startswith("ATTACH") else "VACUUM INTO"


def kind_of(symbol, arguments=None):
    """What a call of a function does by a name, or None; arguments as compiled_calls gives them."""
    if arguments and symbol in FOLDER_ARGUMENTS:
        places = [arguments[i] if i < len(arguments) else 0 for i in FOLDER_ARGUMENTS[symbol]]
        if all(place is None for place in places):
            return None
    if arguments and symbol in OPEN_FLAGS and len(arguments) > OPEN_FLAGS[symbol]:
        flags = arguments[OPEN_FLAGS[symbol]]
        if flags is not None and flags & (os.O_DIRECTORY | os.O_PATH) and flags & os.O_TMPFILE != os.O_TMPFILE:
            return None
    for what, pattern in KIND_PATTERNS:
        if pattern.match(symbol):
            return what
    return None


def key_of(symbol):
    """A function's symbol without its parameters: what ALLOWED names."""
    return symbol.split("(", 1)[0]


def demangled(symbols):
    """Each symbol by its C++ name."""
    symbols = sorted(symbols)
    if not symbols:
        return {}
    names = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True,
                           check=True).stdout.split("\n")
    return dict(zip(symbols, names))


PROGRAM_FOLDERS = ("src", "tools")  # the program's sources and its tools', whose calls are judged


def _sql_text(text):
    """Whether a text the compiled code holds is SQL that opens a database file by name."""
    return bool(SQL_OPEN.search(text))


def _declared(path):
    """The functions defined elsewhere that the intermediate code at path names, and whether one of
    its texts is SQL that opens a file."""
    text = pathlib.Path(path).read_text(encoding="utf-8", errors="replace")
    texts = any(_sql_text(t) for t in (compiled_calls._text(line) for line in text.split("\n")
                                       if line.startswith("@")) if t)
    return compiled_calls.declared_functions(text), texts


def _own(root):
    """Whether a file lies under one of root's program folders."""
    folders = tuple(str((root / folder).resolve()) + os.sep for folder in PROGRAM_FOLDERS)
    return lambda path: path.startswith(folders)


def _calls(job):
    path, root, wanted = job
    text = pathlib.Path(path).read_text(encoding="utf-8", errors="replace")
    return [call for call in compiled_calls.external_calls(text, _own(root), _sql_text)
            if call[0] in wanted or not call[0]]


def compiled_openings(codes, root, jobs):
    """(file under root, line, what, symbol) for each by-name call in the intermediate code files,
    and for each SQL text there that opens a database file. Only the files that name a function of
    a kind above, or hold such a text, are read whole."""
    with ProcessPoolExecutor(jobs) as pool:
        declared = list(pool.map(_declared, codes, chunksize=8))
        names = demangled(set().union(*(symbols for symbols, _ in declared)))
        wanted = {symbol for symbol, name in names.items() if kind_of(name)}
        reads = [(code, root, wanted & symbols) for code, (symbols, texts) in zip(codes, declared)
                 if wanted & symbols or texts]
        found = set()
        for calls in pool.map(_calls, reads):
            for symbol, path, line, arguments in calls:
                file = pathlib.Path(path).relative_to(root.resolve()).as_posix()
                if not symbol:
                    found.add((file, line, "SQL that opens a database file by its name",
                               sql_words(SQL_OPEN.search(arguments))))
                    continue
                what = kind_of(names[symbol], arguments)
                if what:
                    found.add((file, line, what, names[symbol]))
    return sorted(found)


def sql_openings(root):
    """(file under root, line, what, the SQL words) for each SQL file under the program folders
    that opens a database file by name (the SQL of the compiled sources is read from their code)."""
    found = []
    for folder in PROGRAM_FOLDERS:
        for path in sorted((root / folder).rglob("*.sql")):
            if not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            text = re.sub(r"--[^\n]*|/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.DOTALL)
            for sql in SQL_OPEN.finditer(text):
                found.append((path.relative_to(root).as_posix(), text.count("\n", 0, sql.start()) + 1,
                              "SQL that opens a database file by its name", sql_words(sql)))
    return found


def calls_allowed(entry):
    """How many calls an ALLOWED entry stands for."""
    return entry[3] if len(entry) > 3 else 1


def judge(openings, root, allowed):
    """One line per opening ALLOWED does not hold, per call of an allowed function made more often
    than its entry says, and per allowed entry that holds fewer calls than it says."""
    faults = []
    held = {}

    def named(file, line, what, symbol, note=""):
        lines = (root / file).read_text(encoding="utf-8", errors="replace").split("\n") if (root / file).is_file() else []
        text = lines[line - 1].strip() if 0 < line <= len(lines) else ""
        return f"{file}:{line}: {what} outside the opener ({symbol}){note}: {text}"

    for opening in openings:
        file, _, _, symbol = opening
        entry = next((i for i, (name, key, *_) in enumerate(allowed) if name == file and key == key_of(symbol)), None)
        if entry is None:
            faults.append(named(*opening))
        else:
            held.setdefault(entry, []).append(opening)
    for i, (name, key, *_) in enumerate(allowed):
        calls, most = held.get(i, []), calls_allowed(allowed[i])
        if not calls:
            faults.append(f"scripts/check_opens.py: the allowed call of {key} in {name} is not there any more")
        elif len(calls) < most:
            faults.append(f"scripts/check_opens.py: the allowed calls of {key} in {name} are {most}, "
                          f"but {len(calls)} are there")
        elif len(calls) > most:
            note = f", one of {len(calls)} calls of it where ALLOWED holds {most}"
            faults += [named(*opening, note) for opening in calls]
    return faults


def program_sources(build, root):
    """Each source under root's program folders that the build in build compiles (any name), by its
    path under root."""
    found = set()
    for entry in json.loads((build / "compile_commands.json").read_text()):
        source = pathlib.Path(entry["directory"], entry["file"]).resolve()
        try:
            relative = source.relative_to(root.resolve())
        except ValueError:
            continue
        if relative.parts[0] in PROGRAM_FOLDERS:
            found.add(relative.as_posix())
    return sorted(found)


def intermediate_codes(build, root):
    """The intermediate code file of each program source the build compiles, as
    scripts/check_sources.py left them; a source with none, or with one older than itself, is a
    fault."""
    codes, faults = [], []
    for relative in program_sources(build, root):
        source, code = root / relative, compiled_calls.code_path(build, relative)
        if not code.is_file() or code.stat().st_mtime < source.stat().st_mtime:
            faults.append(f"{relative}: not compiled in {build} (scripts/check_sources.py compiles it there)")
        else:
            codes.append(str(code))
    return codes, faults


def jobs():
    return int(os.environ.get("JVR_JOBS") or len(os.sched_getaffinity(0)))


def check(build, root, allowed, reuse):
    if not reuse:
        made = subprocess.run([sys.executable, str(ROOT / "scripts" / "check_sources.py"), str(build)] +
                              list(PROGRAM_FOLDERS), capture_output=True, text=True)
        if made.returncode != 0:
            return [made.stdout + made.stderr]
    codes, faults = intermediate_codes(build, root)
    return faults + judge(compiled_openings(codes, root, jobs()) + sql_openings(root), root, allowed)


# Each kind of call by name the self-test plants, one a line, with what the check names it.
PLANTED = [
    ("using File = QFile; auto file = std::make_unique<File>(path); file->open(QIODevice::ReadOnly);", "a QFile given a name"),
    ("std::optional<QFile> file; file.emplace(path); file->open(QIODevice::ReadOnly);", "a QFile given a name"),
    ("using Handle = QFile; Handle file(path); const auto mode = QIODevice::ReadOnly; file.open(mode);",
     "a QFile opened by its name"),
    ("using Handle = QFile; Handle file(path); file.open(QFileDevice::ReadWrite);", "a QFile opened by its name"),
    ("using namespace std; ofstream out(name);", "a C++ file stream"),
    ("int fd = OPEN_AT(AT_FDCWD, name, O_RDONLY); (void)fd;", "the system's open"),
    ("long fd = syscall(SYS_openat, AT_FDCWD, name, O_RDONLY); (void)fd;", "a system call by number"),
    ("int fd = ::open(name, O_RDONLY), folder = ::open(dir, O_RDONLY | O_DIRECTORY); (void)fd, (void)folder;",
     "the system's open"),
    ("QProcess process; process.start(path, {});", "a program run by its name"),
    ("QProcess::startDetached(path, {});", "a program run by its name"),
    ("QProcess process; process.setStandardOutputFile(path);", "a program run by its name"),
    ("std::rename(name, dir);", "a rename by path"),
    ("::renameat2(AT_FDCWD, name, AT_FDCWD, dir, RENAME_NOREPLACE);", "a rename by path"),
    ("QFile::rename(path, path + QStringLiteral(\".old\"));", "a rename by path"),
    ("::unlink(name);", "a removal by path"),
    ("std::remove(name);", "a removal by path"),
    ("QFile::remove(path);", "a removal by path"),
    ("std::filesystem::remove(name);", "a removal by path"),
    ("::chmod(name, 0600);", "a change of rights by path"),
    ("QFile::setPermissions(path, QFileDevice::ReadOwner);", "a change of rights by path"),
    ("using Handle = QFile; Handle file(path); file.setPermissions(QFileDevice::ReadOwner);", "a change of rights by path"),
    ("::truncate(name, 0);", "a resize by path"),
    ("QFile::resize(path, 0);", "a resize by path"),
    ("char made[] = \"/tmp/planted-XXXXXX\"; int fd = mkstemp(made); (void)fd;", "a temporary file by name"),
    ("FILE *pipe = popen(name, \"r\"); (void)pipe;", "a program run by its name"),
    ("void *library = dlopen(name, RTLD_NOW); (void)library;", "a library loaded by its name"),
    ("const char *sql = \"ATTACH DATABASE 'other.db' AS other\"; (void)sql;", "SQL that opens a database file by its name"),
    ("auto db = QSqlDatabase::addDatabase(QStringLiteral(\"QSQLITE\")); db.setDatabaseName(path); db.open();",
     "the database engine's open"),
    ("QImage image(8, 8, QImage::Format_RGB32); image.save(path);", "an image file by name"),
    ("QFile(path).open(QIODevice::ReadOnly);", "a QFile given a name"),
    ("QFile file{path};", "a QFile given a name"),
    ("std::ifstream in(name);", "a C++ file stream"),
    ("std::wifstream in(name);", "a C++ file stream"),
    ("std::basic_ofstream<char> out(name);", "a C++ file stream"),
    ("int fd = open(name, O_RDONLY); (void)fd;", "the system's open"),
    ("int fd = open64(name, O_RDWR | O_CREAT, 0600); (void)fd;", "the system's open"),
    ("FILE *file = fopen(name, \"r\"); (void)file;", "the C library's fopen"),
    ("QSettings settings(path, QSettings::IniFormat);", "a Qt file class that opens by name"),
    ("QSaveFile file(path);", "a Qt file class that opens by name"),
    ("zip_t *archive = zip_open(name, ZIP_RDONLY, nullptr); (void)archive;", "zip_open by name"),
    ("QFile::copy(path, path);", "a copy by path"),
    ("std::filesystem::copy_file(name, dir);", "a copy by path"),
    ("static int (*const openers[])(const char *, int, ...) = {&::open}; (void)openers[0](name, O_RDONLY);",
     "the system's open"),
    ("const std::array<FILE *(*)(const char *, const char *), 1> openers{&std::fopen}; (void)openers;",
     "the C library's fopen"),
    ("int (*opener)(const char *, int, ...) = ::open; (void)opener;", "the system's open"),
    ("void *found = dlsym(RTLD_DEFAULT, name); (void)found;", "a function looked up by its name"),
    ("int fd = open_by_handle_at(3, nullptr, O_RDONLY); (void)fd;", "the system's open"),
    ("::execveat(AT_FDCWD, name, nullptr, nullptr, 0);", "a program run by its name"),
    ("const char *sql = \"ATT\" \"ACH DATABASE 'other.db' AS other\"; (void)sql;",
     "SQL that opens a database file by its name"),
    ("const QString sql = QStringLiteral(\"VACUUM \" \"INTO 'copy.db'\"); (void)sql;",
     "SQL that opens a database file by its name"),
    ("const char *sql = kPlantedVacuum; (void)sql;", "SQL that opens a database file by its name"),
    ("::mkdir(name, 0700);", "a folder made or removed by path"),
    ("::rmdir(name);", "a folder made or removed by path"),
    ("::mkdirat(AT_FDCWD, name, 0700);", "a folder made or removed by path"),
    ("QDir().mkpath(path);", "a folder made or removed by path"),
    ("std::filesystem::create_directories(name);", "a folder made or removed by path"),
    ("::mkfifo(name, 0600);", "a special file made by path"),
    ("::utimes(name, nullptr);", "a time changed by path"),
    ("::utimensat(AT_FDCWD, name, nullptr, 0);", "a time changed by path"),
    ("::setxattr(name, \"user.planted\", \"\", 0, 0);", "extended attributes by path"),
    ("char value[8]; (void)::getxattr(name, \"user.planted\", value, sizeof value);", "extended attributes by path"),
    ("const QIcon icon(path); (void)icon;", "a Qt class that reads a named file"),
    ("QTranslator translator; (void)translator.load(path);", "a Qt class that reads a named file"),
    ("QResource::registerResource(path);", "a Qt class that reads a named file"),
    ("QDesktopServices::openUrl(QUrl::fromLocalFile(path));", "a file handed to the desktop by its name"),
]
# Kept at namespace scope: a table of openers no code of its source uses, kept for others, and an
# SQL text whose pieces lie on two lines.
PLANTED_TABLES = [
    ("extern int (*const plantedOpeners[])(const char *, int, ...); "
     "int (*const plantedOpeners[])(const char *, int, ...) = {&::open};", "the system's open"),
    ("extern FILE *(*const plantedFopen)(const char *, const char *); "
     "FILE *(*const plantedFopen)(const char *, const char *) = &std::fopen;", "the C library's fopen"),
]
# The same kinds in sources of other names the build may compile: (name, language, its text, the
# line of each planted call with what it is).
PLANTED_OTHER = [
    ("Planted.cc", "c++", "#include <fcntl.h>\nint plantedCc(const char *name)\n{\n    return ::open(name, O_RDONLY);\n}\n",
     {4: "the system's open"}),
    ("Planted.cxx", "c++", "#include <sys/stat.h>\nint plantedCxx(const char *name)\n{\n    return ::mkdir(name, 0700);\n}\n",
     {4: "a folder made or removed by path"}),
    ("planted.c", "c", "#include <stdio.h>\n#include <sys/stat.h>\n"
     "FILE *(*const plantedC[])(const char *, const char *) = {&fopen};\n"
     "int plantedRmdir(const char *name)\n{\n    return rmdir(name);\n}\n",
     {3: "the C library's fopen", 6: "a folder made or removed by path"}),
]
PLANTED_INL = ("inline int plantedInline(const char *name) { return ::open(name, O_RDONLY); }", "the system's open")
PRELUDE = """#include <QDir>
#include <QFile>
#include <QProcess>
#include <QResource>
#include <QTranslator>
#include <QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QIcon>
#include <QSaveFile>
#include <QSettings>
#include <QtGui/QImage>
#include <QtSql/QSqlDatabase>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zip.h>
"""
# What opens no file by its name: a descriptor given to a QFile, texts in remarks and quotes, a
# folder opened, a rename, removal or change of rights from a folder's descriptor, a class that
# only derives from QFile.
CLEAN = PRELUDE + """// QFile file(path); file.open(QIODevice::ReadOnly); an ATTACH in a remark is no opening
void clean(int fd, int folder, const char *name)
{
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const char *said = "QFile(path).open(QIODevice::ReadOnly)";
    (void)said;
    int held = ::open(name, O_RDONLY | O_DIRECTORY);
    int within = ::openat(folder, name, O_PATH | O_NOFOLLOW);
    (void)held, (void)within;
    ::unlinkat(folder, name, 0);
    ::renameat(folder, name, folder, name);
    ::renameat2(folder, name, folder, name, RENAME_NOREPLACE);
    ::fchmodat(folder, name, 0600, 0);
    ::fchmod(fd, 0600);
    ::mkdirat(folder, name, 0700);
    ::utimensat(folder, name, nullptr, 0);
    ::futimens(fd, nullptr);
    char value[8];
    (void)::fgetxattr(fd, "user.clean", value, sizeof value);
    ::execveat(fd, "", nullptr, nullptr, AT_EMPTY_PATH);
    QIcon drawn;
    drawn.addPixmap(QPixmap(4, 4));
    const char *words = "ATTACHED, or VACUUMED INTO";
    (void)words;
    QFile none{};
}
static const int kCleanTable[] = {1, 2};
int cleanTable(int i) { return kCleanTable[i]; }
class Kept : public QFile {
public:
    Kept() = default;
};
Kept kept;
"""


def planted_sources():
    """The planted source (its text, and the line of each planted call with what it is) and its
    included .inl."""
    text = PRELUDE + "#define OPEN_AT ::openat\n#include \"Planted.inl\"\n"
    text += 'static constexpr char kPlantedVacuum[] = "VACUUM"\n    " INTO \'copy.db\'";\n'
    lines = {}
    for body, what in PLANTED_TABLES:
        lines[text.count("\n") + 1] = (body, what)
        text += body + "\n"
    for n, (body, what) in enumerate(PLANTED):
        text += f"void planted{n}(const char *name, const char *dir, const QString &path)\n{{\n"
        text += "    (void)name, (void)dir, (void)path;\n"
        lines[text.count("\n") + 1] = (body, what)
        text += f"    {body}\n}}\n"
    text += "int usesInline(const char *name) { return plantedInline(name); }\n"
    return text, lines


def compile_flags(build):
    """The include folders, definitions and language of a program source's compile in build."""
    entries = json.loads((build / "compile_commands.json").read_text())
    entry = next(e for e in entries if "/src/" in e["file"])
    args, flags = shlex.split(entry["command"]), []
    for i, arg in enumerate(args):
        if arg in ("-isystem", "-I"):
            flags += [arg, args[i + 1]]
        elif arg.startswith(("-I", "-D", "-std=")) or arg == "-fPIC":
            flags.append(arg)
    return flags


def plant(root, build, flags):
    """The planted tree under root, in src/ and in tools/, with the compile commands of a build in
    build that compiles each of its sources, which are compiled there to their intermediate code.
    Answers the compiles' failures, and the planted calls: {(file, line): (text, what)}."""
    planted, lines = planted_sources()
    expected, commands = {}, []
    for folder in PROGRAM_FOLDERS:
        where = root / folder / "x"
        where.mkdir(parents=True)
        (where / "Planted.cpp").write_text(planted)
        (where / "Planted.inl").write_text(PLANTED_INL[0] + "\n")
        (where / "Clean.cpp").write_text(CLEAN)
        expected.update({(f"{folder}/x/Planted.cpp", line): row for line, row in lines.items()})
        expected[(f"{folder}/x/Planted.inl", 1)] = PLANTED_INL
        sources = [(where / "Planted.cpp", "c++"), (where / "Clean.cpp", "c++")]
        for name, language, text, calls in PLANTED_OTHER:
            (where / name).write_text(text)
            sources.append((where / name, language))
            expected.update({(f"{folder}/x/{name}", line): (name, what) for line, what in calls.items()})
        for source, language in sources:
            language_flags = flags if language == "c++" else [f for f in flags if not f.startswith("-std=")]
            commands.append({"directory": str(build), "file": str(source),
                             "command": shlex.join(["clang++" if language == "c++" else "clang", "-x", language] +
                                                   language_flags + ["-c", str(source)])})
    build.mkdir(parents=True)
    (build / "compile_commands.json").write_text(json.dumps(commands))

    def one(entry):
        relative = pathlib.Path(entry["file"]).relative_to(root).as_posix()
        code = compiled_calls.code_path(build, relative)
        code.parent.mkdir(parents=True, exist_ok=True)
        args = [a for a in shlex.split(entry["command"]) if a != "-c"][:-1]
        made = subprocess.run(args + compiled_calls.IR_ARGUMENTS[:-1] + [str(code), entry["file"]],
                              capture_output=True, text=True)
        return None if made.returncode == 0 else f"{relative} does not compile: {made.stderr[:2000]}"
    with ThreadPoolExecutor(jobs()) as pool:
        failures = [f for f in pool.map(one, commands) if f]
    return failures, expected


def self_test(build):
    """Each planted call by name is named at its line, as what it is, in src/ and in tools/ and in a
    source of any name the build compiles; a clean source is not; an allowed call holds for its
    file and its function alone, as many calls as it says, and one that matches fewer fails."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        made = root / "build"
        failures, expected = plant(root, made, compile_flags(build))
        if not failures:
            codes, missing = intermediate_codes(made, root)
            failures += missing
            openings = compiled_openings(codes, root, jobs()) + sql_openings(root)
            faults = judge(openings, root, [])
            for (file, line), (body, what) in sorted(expected.items()):
                if not any(f.startswith(f"{file}:{line}: {what} ") for f in faults):
                    failures.append(f"not named in {file}:{line}: {body} ({what})")
            failures += [f"named in a clean source: {f}" for f in faults if "/x/Clean.cpp" in f]
            failures += [f"named where nothing is planted: {f}" for f in faults
                         if tuple(f.split(":")[:2]) not in {(file, str(line)) for file, line in expected}
                         and "/x/Clean.cpp" not in f]
            # An allowed call holds for its file and function alone, and must still be there.
            allowed = [("src/x/Planted.cpp", "QFile::remove", "allowed"), ("src/x/Clean.cpp", "QFile::remove", "stale")]
            held = judge(openings, root, allowed)
            if any(f.startswith("src/x/Planted.cpp") and "(QFile::remove(QString const&))" in f for f in held):
                failures.append("a call an allowed entry holds is named")
            if not any(f.startswith("tools/x/Planted.cpp") and "(QFile::remove(QString const&))" in f for f in held):
                failures.append("an allowed entry holds the same call in another folder's file of that name")
            if not any("QFile::rename" in f for f in held) or not any("src/x/Planted.inl:1:" in f for f in held):
                failures.append("an allowed entry holds other calls than its function's in its file")
            if not any("allowed call of QFile::remove in src/x/Clean.cpp is not there" in f for f in held):
                failures.append("an allowed call that matches nothing passes")
            # An entry stands for as many calls as it says: one more call of its function in its
            # file names each, one fewer fails the entry.
            opens = [o for o in openings if o[0] == "src/x/Planted.cpp" and key_of(o[3]) == "open"]
            if len(opens) < 2:
                failures.append(f"the planted source makes {len(opens)} calls of open, not two or more")
            else:
                def open_faults(count):
                    return [f for f in judge(openings, root, [("src/x/Planted.cpp", "open", "allowed", count)])
                            if f.startswith("src/x/Planted.cpp:") and "(open)" in f or "of open in" in f]
                over = open_faults(len(opens) - 1)
                if len(over) != len(opens) or not all(f"one of {len(opens)} calls" in f for f in over):
                    failures.append(f"a call of an allowed function beyond its entry's count passes: {over}")
                if open_faults(len(opens)):
                    failures.append(f"calls an entry's count holds are named: {open_faults(len(opens))}")
                if not any("allowed calls of open in src/x/Planted.cpp are" in f for f in open_faults(len(opens) + 1)):
                    failures.append("an allowed entry that holds fewer calls than it says passes")
    for failure in failures:
        print("self-test:", failure)
    if not failures:
        kinds = {what for _, what in PLANTED + PLANTED_TABLES}
        print(f"self-test: {len(expected)} calls by name of {len(kinds)} kinds planted in src/ and in tools/, "
              f"in sources of {1 + len(PLANTED_OTHER)} names, each named")
    return 1 if failures else 0


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--self-test"]:
        return self_test(pathlib.Path(arguments[1]) if len(arguments) > 1 else ROOT / "build")
    reuse = "--reuse" in arguments
    arguments = [a for a in arguments if a != "--reuse"]
    build = pathlib.Path(arguments[0]) if arguments else ROOT / "build-check"
    if not build.is_absolute():
        build = ROOT / build
    faults = check(build, ROOT, ALLOWED, reuse)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
