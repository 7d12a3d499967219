// scores.cpp -- the six score tables and the 24 score files in "score/".
// Uses only the C library and POSIX calls (and Linux's getrandom), so the
// loader can be tested and fuzzed without the kit.
#include <cerrno>
#include <cfloat>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game.h"

int32_t g_scoreCount[kTables][kEntries];
float g_scoreAverage[kTables][kEntries];
float g_scoreTop[kTables][kEntries];
char g_scoreName[kTables][kEntries][kNameSlot];

namespace {

// The four files of a table, in the order the load and the save open them.
enum FileKind { kCountFile, kNameFile, kAverageFile, kTopFile, kKinds };

constexpr int kPathSize = 64;
constexpr int kMaxDigits = 200;  // significant digits kept of a speed; plenty for a float


// ---------------------------------------------------------------- reading

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

void SkipSpace(FILE* file) {
    int c = getc(file);
    while (IsSpace(c)) c = getc(file);
    if (c != EOF) ungetc(c, file);
}

// Reads an optional sign; returns the next character and sets *negative.
int ReadSign(FILE* file, bool* negative) {
    int c = getc(file);
    *negative = (c == '-');
    if (c == '+' || c == '-') c = getc(file);
    return c;
}

// One count: optional sign and decimal digits, then any white space.
// A value beyond 32 bits is clamped to INT32_MIN or INT32_MAX.
bool ReadCount(FILE* file, int32_t* out) {
    SkipSpace(file);
    bool negative;
    int c = ReadSign(file, &negative);
    if (!IsDigit(c)) return false;
    int64_t magnitude = 0;
    for (; IsDigit(c); c = getc(file)) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL) magnitude = 2147483648LL;
    }
    if (c != EOF) ungetc(c, file);
    int64_t value = negative ? -magnitude : magnitude;
    *out = value > INT32_MAX ? INT32_MAX : (int32_t)value;
    SkipSpace(file);
    return true;
}

// Digits of a speed's mantissa, normalised: significant digits without
// leading zeros and the power of ten that scales them.
struct Mantissa {
    char digits[kMaxDigits + 2];
    int count = 0;
    bool sticky = false;  // a non-zero digit beyond kMaxDigits was dropped
    bool anyDigit = false;
    int64_t exponent = 0;
};

void AddDigit(Mantissa* m, int c, bool afterPoint) {
    m->anyDigit = true;
    if (m->count == 0 && c == '0') {
        if (afterPoint) m->exponent--;
        return;
    }
    if (m->count < kMaxDigits) {
        m->digits[m->count++] = (char)c;
        if (afterPoint) m->exponent--;
    } else {
        if (c != '0') m->sticky = true;
        if (!afterPoint && m->exponent < 1000000) m->exponent++;
    }
}

// Digits with at most one point among them; returns the character after them.
int ReadMantissa(FILE* file, int c, Mantissa* m) {
    bool afterPoint = false;
    for (;; c = getc(file)) {
        if (IsDigit(c)) {
            AddDigit(m, c, afterPoint);
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else {
            return c;
        }
        if (m->exponent < -1000000) m->exponent = -1000000;
    }
}

// The exponent after e or E; false when no digit follows (the text then
// cannot go on as a number, so the file's reading stops after this value).
bool ReadExponent(FILE* file, int64_t* exponent) {
    bool negative;
    int c = ReadSign(file, &negative);
    if (!IsDigit(c)) return false;
    int64_t value = 0;
    for (; IsDigit(c); c = getc(file)) {
        if (value < 1000000) value = value * 10 + (c - '0');
    }
    if (c != EOF) ungetc(c, file);
    *exponent = negative ? -value : value;
    return true;
}

// The float nearest to sign, digits and exponent. A value beyond the float
// range is clamped to -FLT_MAX or FLT_MAX, so a save writes it back readable.
float NearestFloat(bool negative, Mantissa* m, int64_t exponent) {
    if (m->sticky) {
        m->digits[m->count++] = '1';
        exponent--;
    }
    if (m->count == 0) return negative ? -0.0f : 0.0f;
    if (exponent > 100000) exponent = 100000;
    if (exponent < -100000) exponent = -100000;
    char text[kMaxDigits + 32];
    snprintf(text, sizeof text, "%s%.*se%lld", negative ? "-" : "", m->count, m->digits,
             (long long)exponent);
    float value = strtof(text, nullptr);
    if (value > FLT_MAX) value = FLT_MAX;
    if (value < -FLT_MAX) value = -FLT_MAX;
    return value;
}

enum ReadResult { kNothing, kStoredAndGoOn, kStoredAndStop };

// One speed: optional sign, digits with an optional point (at least one
// digit), an optional exponent, then any white space. No "inf", "nan" or
// hexadecimal forms: the game never writes them.
ReadResult ReadSpeed(FILE* file, float* out) {
    SkipSpace(file);
    bool negative;
    Mantissa m;
    int c = ReadMantissa(file, ReadSign(file, &negative), &m);
    if (!m.anyDigit) return kNothing;
    int64_t exponent = 0;
    bool goOn = true;
    if (c == 'e' || c == 'E') {
        goOn = ReadExponent(file, &exponent);
    } else if (c != EOF) {
        ungetc(c, file);
    }
    *out = NearestFloat(negative, &m, m.exponent + exponent);
    if (!goOn) return kStoredAndStop;
    SkipSpace(file);
    return kStoredAndGoOn;
}

void ReadCounts(FILE* file, int32_t* column) {
    for (int i = 0; i < kEntries; i++) {
        if (!ReadCount(file, &column[i])) return;
    }
}

void ReadSpeeds(FILE* file, float* column) {
    for (int i = 0; i < kEntries; i++) {
        if (ReadSpeed(file, &column[i]) != kStoredAndGoOn) return;
    }
}

// Eleven 11-byte records; a partial last record replaces only its first bytes.
void ReadNames(FILE* file, char (*slots)[kNameSlot]) {
    for (int i = 0; i < kEntries; i++) {
        if (fread(slots[i], 1, kNameSlot, file) < (size_t)kNameSlot) return;
    }
}

// A regular file opened for reading, or nullptr (missing, refused, or a
// folder or device that a score file cannot be).
FILE* OpenForReading(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

void LoadCounts(FILE* file, int table) {
    if (file == nullptr) {
        for (int i = 0; i < kEntries; i++) g_scoreCount[table][i] = 0;
        return;
    }
    ReadCounts(file, g_scoreCount[table]);
    fclose(file);
}

void LoadSpeeds(FILE* file, float* column) {
    if (file == nullptr) {
        for (int i = 0; i < kEntries; i++) column[i] = 0.0f;
        return;
    }
    ReadSpeeds(file, column);
    fclose(file);
}

void LoadNames(FILE* file, int table) {
    if (file == nullptr) {
        for (int i = 0; i < kEntries; i++) memcpy(g_scoreName[table][i], "NoName", 7);
        return;
    }
    ReadNames(file, g_scoreName[table]);
    fclose(file);
}

// ---------------------------------------------------------------- contents

constexpr int kFiles = kKinds * kTables;
// The longest line is "-", FLT_MAX as "%f" writes it (39 digits and 7 more)
// and LF: 48 bytes; one more for the NUL that vsnprintf adds.
constexpr size_t kFileMax = kEntries * 48 + 1;

int FileIndex(int kind, int table) { return kind * kTables + table; }

// The path of the file that FileIndex numbers.
void FilePath(char* out, int file) {
    static const char* const kFormats[kKinds] = {"score/Score1-%d.dat", "score/name%d.dat",
                                                 "score/Score2-%d.dat", "score/Score3-%d.dat"};
    snprintf(out, kPathSize, kFormats[file / kTables], file % kTables + 1);
}

// The bytes of the 24 score files, indexed by FileIndex.
struct Contents {
    char bytes[kFiles][kFileMax];
    size_t size[kFiles];
};

void AppendLine(Contents* c, int file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t room = kFileMax - c->size[file];
    int n = vsnprintf(c->bytes[file] + c->size[file], room, format, args);
    va_end(args);
    if (n > 0 && (size_t)n < room) c->size[file] += (size_t)n;
}

void ComposeTable(Contents* c, int table) {
    int names = FileIndex(kNameFile, table);
    for (int i = 0; i < kEntries; i++) {
        AppendLine(c, FileIndex(kCountFile, table), "%d\n", g_scoreCount[table][i]);
        AppendLine(c, FileIndex(kAverageFile, table), "%f\n", (double)g_scoreAverage[table][i]);
        AppendLine(c, FileIndex(kTopFile, table), "%f\n", (double)g_scoreTop[table][i]);
        memcpy(c->bytes[names] + c->size[names], g_scoreName[table][i], kNameSlot);
        c->size[names] += kNameSlot;
    }
}

// The 24 files as the tables stand.
void Compose(Contents* c) {
    for (int file = 0; file < kFiles; file++) c->size[file] = 0;
    for (int table = 0; table < kTables; table++) ComposeTable(c, table);
}

// ---------------------------------------------------------------- journals

// A journal holds a whole new set of score files: the magic, a sequence
// number, the 24 sizes, the 24 contents one after another, then an FNV-1a
// hash of all of that. A journal that is whole and hashes right is a save
// that has committed.
const char kMagic[4] = {'C', 'S', 'J', '1'};
constexpr size_t kHeader = 4 + 4 + kFiles * 2;
constexpr size_t kJournalMax = kHeader + kFiles * kFileMax + 8;
const char kHelperPrefix[] = ".scores-";

uint64_t Hash(const unsigned char* data, size_t size) {
    uint64_t hash = 14695981039346656037ULL;
    for (size_t i = 0; i < size; i++) hash = (hash ^ data[i]) * 1099511628211ULL;
    return hash;
}

size_t EncodeJournal(const Contents& c, uint32_t seq, unsigned char* out) {
    memcpy(out, kMagic, 4);
    memcpy(out + 4, &seq, 4);
    size_t at = kHeader;
    for (int file = 0; file < kFiles; file++) {
        uint16_t size = (uint16_t)c.size[file];
        memcpy(out + 8 + 2 * file, &size, 2);
        memcpy(out + at, c.bytes[file], c.size[file]);
        at += c.size[file];
    }
    uint64_t hash = Hash(out, at);
    memcpy(out + at, &hash, 8);
    return at + 8;
}

// False unless the bytes are one whole journal as EncodeJournal makes it.
bool DecodeJournal(const unsigned char* in, size_t size, Contents* c, uint32_t* seq) {
    if (size < kHeader + 8 || memcmp(in, kMagic, 4) != 0) return false;
    size_t end = size - 8;
    uint64_t hash;
    memcpy(&hash, in + end, 8);
    if (Hash(in, end) != hash) return false;
    memcpy(seq, in + 4, 4);
    size_t at = kHeader;
    for (int file = 0; file < kFiles; file++) {
        uint16_t n;
        memcpy(&n, in + 8 + 2 * file, 2);
        if (n == 0 || n >= kFileMax || n > end - at) return false;
        memcpy(c->bytes[file], in + at, n);
        c->size[file] = n;
        at += n;
    }
    return at == end;
}

// Whether the owner of `who` may write `file` by its permission bits (only
// the owning group counts: the owner's other groups are not known).
bool OwnerMayWrite(const struct stat& who, const struct stat& file) {
    if (who.st_uid == 0) return true;
    if (who.st_uid == file.st_uid) return (file.st_mode & S_IWUSR) != 0;
    if (who.st_gid == file.st_gid) return (file.st_mode & S_IWGRP) != 0;
    return (file.st_mode & S_IWOTH) != 0;
}

// A journal counts only when its owner could have written every score
// file that exists, so nobody can plant scores through one.
bool Trusted(const struct stat& journal) {
    char path[kPathSize];
    struct stat info;
    for (int file = 0; file < kFiles; file++) {
        FilePath(path, file);
        if (stat(path, &info) == 0 && !OwnerMayWrite(journal, info)) return false;
    }
    return true;
}

// Reads a helper file as a journal, never through a link.
bool ReadJournal(const char* path, Contents* c, uint32_t* seq) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char bytes[kJournalMax + 1];
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && Trusted(info);
    ssize_t size = ok ? pread(fd, bytes, sizeof bytes, 0) : -1;
    close(fd);
    return size > 0 && (size_t)size <= kJournalMax && DecodeJournal(bytes, (size_t)size, c, seq);
}

constexpr int kMaxJournals = 32;

// The journals found in score/ and the newest of them.
struct Journals {
    char path[kMaxJournals][kPathSize];
    int count = 0;
    int newest = -1;
    uint32_t newestSeq = 0;
};

// One entry of score/: a journal is listed (its contents kept in `newest`
// when it is the newest so far); another helper file is removed when asked.
void TakeHelper(const char* name, Journals* found, Contents* newest, bool removeLeftovers) {
    char path[kPathSize];
    if (strncmp(name, kHelperPrefix, sizeof kHelperPrefix - 1) != 0) return;
    if (snprintf(path, sizeof path, "score/%s", name) >= (int)sizeof path) return;
    static Contents scratch;
    uint32_t seq;
    if (!ReadJournal(path, &scratch, &seq)) {
        if (removeLeftovers) unlink(path);
        return;
    }
    if (found->count == kMaxJournals) return;
    memcpy(found->path[found->count], path, sizeof path);
    if (found->newest < 0 || seq > found->newestSeq) {
        found->newest = found->count;
        found->newestSeq = seq;
        memcpy(newest, &scratch, sizeof scratch);
    }
    found->count++;
}

void FindJournals(Journals* found, Contents* newest, bool removeLeftovers) {
    DIR* dir = opendir("score");
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) TakeHelper(entry->d_name, found, newest, removeLeftovers);
    closedir(dir);
}

// Removes the journals found, but `keep`; true when none of them is left.
bool RemoveJournals(const Journals& found, int keep) {
    bool gone = true;
    for (int i = 0; i < found.count; i++) {
        if (i != keep && unlink(found.path[i]) != 0 && errno != ENOENT) gone = false;
    }
    return gone;
}

// ---------------------------------------------------------------- writing

// The fuzz build skips the syncs: they take most of a fuzzer's time and
// matter only when the whole machine stops.
int Sync(int fd) {
#ifdef SCORES_SKIP_SYNC
    (void)fd;
    return 0;
#else
    return fsync(fd);
#endif
}

// False only when the folder was opened and its sync failed.
bool SyncFolder() {
    int fd = open("score", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    bool ok = Sync(fd) == 0;
    close(fd);
    return ok;
}

constexpr int kMissing = -1;
constexpr int kRefused = -2;

// An existing score file opened for writing without emptying it, through a
// link to its target; kMissing when there is none, kRefused when it cannot
// be written or is not a regular file.
int OpenTarget(const char* path) {
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? kMissing : kRefused;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
    close(fd);
    return kRefused;
}

void CloseTargets(int* fds) {
    for (int file = 0; file < kFiles; file++) {
        if (fds[file] >= 0) close(fds[file]);
        fds[file] = kMissing;
    }
}

// Opens every score file that exists; false (all closed) when one is refused.
bool OpenTargets(int* fds) {
    char path[kPathSize];
    for (int file = 0; file < kFiles; file++) fds[file] = kMissing;
    for (int file = 0; file < kFiles; file++) {
        FilePath(path, file);
        fds[file] = OpenTarget(path);
        if (fds[file] != kRefused) continue;
        CloseTargets(fds);
        return false;
    }
    return true;
}

void RemoveMade(const bool* made) {
    char path[kPathSize];
    for (int file = 0; file < kFiles; file++) {
        if (!made[file]) continue;
        FilePath(path, file);
        unlink(path);
    }
}

// Creates the missing score files, never through a link; when one cannot
// be created, removes those it made and returns false.
bool CreateMissing(int* fds) {
    bool made[kFiles] = {};
    char path[kPathSize];
    for (int file = 0; file < kFiles; file++) {
        if (fds[file] != kMissing) continue;
        FilePath(path, file);
        fds[file] = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        made[file] = fds[file] >= 0;
        if (made[file]) continue;
        fds[file] = kMissing;
        RemoveMade(made);
        return false;
    }
    return true;
}

// Replaces a file's content where it lies: its mode, owner and links stay.
bool WriteInPlace(int fd, const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, bytes + done, size - done, (off_t)done);
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return ftruncate(fd, (off_t)size) == 0 && Sync(fd) == 0;
}

bool WriteTargets(const int* fds, const Contents& c) {
    bool ok = true;
    for (int file = 0; file < kFiles; file++) ok &= WriteInPlace(fds[file], c.bytes[file], c.size[file]);
    return ok;
}

// A helper file under a name nobody can guess, created afresh, never
// through a link; -1 when the folder takes no new file.
int CreateHelper(char* path, mode_t mode) {
    for (int attempt = 0; attempt < 8; attempt++) {
        uint64_t name = 0;
        if (getrandom(&name, sizeof name, 0) != (ssize_t)sizeof name) {
            name = (uint64_t)time(nullptr) * 2654435761u ^ (uint64_t)getpid() << 40 ^ (uint64_t)attempt;
        }
        snprintf(path, kPathSize, "score/%s%016llx", kHelperPrefix, (unsigned long long)name);
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fchmod(fd, mode);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// The journal's permission bits: those every existing score file has and a
// new file would get, so the journal shows nobody more than the files do.
mode_t HelperMode(const int* fds) {
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat info;
    for (int file = 0; file < kFiles; file++) {
        if (fds[file] >= 0 && fstat(fds[file], &info) == 0) mode &= info.st_mode;
    }
    return mode & 0666;
}

enum CommitResult { kCommitted, kNoRoom, kFailed };

// Writes the journal of the new contents into a new helper file and makes
// it durable. kNoRoom: the folder takes no new file; kFailed: the journal
// could not be made whole on the disk (it is removed again).
CommitResult Commit(const Contents& c, uint32_t seq, mode_t mode, char* path) {
    int fd = CreateHelper(path, mode);
    if (fd < 0) return kNoRoom;
    static unsigned char bytes[kJournalMax];
    size_t size = EncodeJournal(c, seq, bytes);
    bool ok = write(fd, bytes, size) == (ssize_t)size && Sync(fd) == 0;
    ok &= close(fd) == 0;
    if (ok && SyncFolder()) return kCommitted;
    unlink(path);
    return kFailed;
}

// The save once every score file that exists is open for writing. With a
// journal the new set is durable before the first file changes. Without one
// (the folder takes no new file) the files are written in place as they
// are, so a crash or a failed write midway can leave a mix; and they are
// written only when no older journal is left to undo them at the next load.
void SaveOpened(int* fds, const Contents& next) {
    Journals found;
    static Contents unused;
    FindJournals(&found, &unused, true);
    char journal[kPathSize];
    CommitResult commit = Commit(next, found.newestSeq + 1, HelperMode(fds), journal);
    if (commit == kFailed) return;
    if (commit == kNoRoom && !RemoveJournals(found, -1)) return;
    if (!CreateMissing(fds)) {
        if (commit == kCommitted) unlink(journal);
        return;
    }
    if (!WriteTargets(fds, next) || commit != kCommitted) return;
    // An older journal that stays (another user's, in a sticky folder)
    // must not outlive ours, or the next load would bring it back.
    if (RemoveJournals(found, -1) && unlink(journal) == 0) SyncFolder();
}

// Writes a journal's contents into the score files; false when any failed.
bool ApplyJournal(const Contents& c) {
    int fds[kFiles];
    if (!OpenTargets(fds)) return false;
    bool ok = CreateMissing(fds) && WriteTargets(fds, c);
    CloseTargets(fds);
    return ok;
}

// Finishes the newest journal in score/ (a save cut short after it
// committed) and removes the journals. True when they could not all be
// finished and removed: `c` then holds the newest set, which the load
// reads in place of the files, so it never sees a mix.
bool RollForward(Contents* c) {
    Journals found;
    FindJournals(&found, c, false);
    if (found.newest < 0) return false;
    bool applied = ApplyJournal(*c);
    if (!RemoveJournals(found, found.newest) || !applied) return true;
    if (unlink(found.path[found.newest]) != 0 && errno != ENOENT) return true;
    SyncFolder();
    return false;
}

FILE* OpenSource(Contents* c, bool fromJournal, int file) {
    if (fromJournal) return fmemopen(c->bytes[file], c->size[file], "rb");
    char path[kPathSize];
    FilePath(path, file);
    return OpenForReading(path);
}

}  // namespace

void LoadScores() {
    static Contents journal;
    bool fromJournal = RollForward(&journal);
    FILE* files[kKinds][kTables];
    for (int kind = 0; kind < kKinds; kind++) {
        for (int table = 0; table < kTables; table++) {
            files[kind][table] = OpenSource(&journal, fromJournal, FileIndex(kind, table));
        }
    }
    for (int table = 0; table < kTables; table++) {
        LoadCounts(files[kCountFile][table], table);
        LoadSpeeds(files[kAverageFile][table], g_scoreAverage[table]);
        LoadSpeeds(files[kTopFile][table], g_scoreTop[table]);
        LoadNames(files[kNameFile][table], table);
    }
    // Every user reads a name up to its NUL: make sure each slot has one.
    for (int table = 0; table < kTables; table++) {
        for (int i = 0; i < kEntries; i++) g_scoreName[table][i][kNameSlot - 1] = '\0';
    }
}

// Nothing changes unless every score file that exists can be opened for
// writing and every missing one created. The files are then written in
// place, so they keep their mode, owner and links; the journal written
// first lets the next load finish a save cut short at any point.
void SaveScores() {
    int fds[kFiles];
    if (!OpenTargets(fds)) return;
    static Contents next;
    Compose(&next);
    SaveOpened(fds, next);
    CloseTargets(fds);
}
