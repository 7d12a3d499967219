// scores.cpp -- the six score tables and the 24 score files in "score/".
// Uses only the C and POSIX libraries, so the loader can be tested and
// fuzzed without the kit.
#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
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

void ScorePath(char* out, int kind, int table, bool temp) {
    static const char* const kFormats[kKinds] = {"Score1-%d.dat", "name%d.dat",
                                                 "Score2-%d.dat", "Score3-%d.dat"};
    char file[kPathSize / 2];
    snprintf(file, sizeof file, kFormats[kind], table + 1);
    if (temp) {
        snprintf(out, kPathSize, "score/.%s.tmp", file);
    } else {
        snprintf(out, kPathSize, "score/%s", file);
    }
}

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

// ---------------------------------------------------------------- writing

// A score file that exists but that we may not replace fails the save, as
// a file that cannot be opened for writing always did.
bool ScoreFileReplaceable(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode) && access(path, W_OK) == 0;
}

void RemoveTemps(FILE* (*temps)[kTables]) {
    char path[kPathSize];
    for (int kind = 0; kind < kKinds; kind++) {
        for (int table = 0; table < kTables; table++) {
            if (temps[kind][table] == nullptr) continue;
            ScorePath(path, kind, table, true);
            unlink(path);
        }
    }
}

// Creates the 24 new files beside the score files; false (and nothing
// left behind) when any score file or any new file is out of reach.
bool CreateTemps(FILE* (*temps)[kTables]) {
    char path[kPathSize];
    bool ok = true;
    for (int kind = 0; kind < kKinds; kind++) {
        for (int table = 0; table < kTables; table++) {
            temps[kind][table] = nullptr;
            ScorePath(path, kind, table, false);
            if (!ok || !ScoreFileReplaceable(path)) {
                ok = false;
                continue;
            }
            ScorePath(path, kind, table, true);
            temps[kind][table] = fopen(path, "wb");
            if (temps[kind][table] == nullptr) ok = false;
        }
    }
    if (ok) return true;
    for (int kind = 0; kind < kKinds; kind++) {
        for (int table = 0; table < kTables; table++) {
            if (temps[kind][table] != nullptr) fclose(temps[kind][table]);
        }
    }
    RemoveTemps(temps);
    return false;
}

bool WriteTable(FILE* const* files, int table) {
    bool ok = true;
    for (int i = 0; i < kEntries; i++) {
        ok &= fprintf(files[kCountFile], "%d\n", g_scoreCount[table][i]) > 0;
        ok &= fprintf(files[kAverageFile], "%f\n", (double)g_scoreAverage[table][i]) > 0;
        ok &= fprintf(files[kTopFile], "%f\n", (double)g_scoreTop[table][i]) > 0;
        ok &= fwrite(g_scoreName[table][i], kNameSlot, 1, files[kNameFile]) == 1;
    }
    return ok;
}

// Writes the file out to the disk and closes it; false on any failure.
bool FinishFile(FILE* file) {
    bool ok = fflush(file) == 0;
    ok &= fsync(fileno(file)) == 0;
    ok &= fclose(file) == 0;
    return ok;
}

bool WriteTemps(FILE* (*temps)[kTables]) {
    bool ok = true;
    for (int table = 0; table < kTables; table++) {
        FILE* files[kKinds];
        for (int kind = 0; kind < kKinds; kind++) files[kind] = temps[kind][table];
        ok &= WriteTable(files, table);
    }
    for (int table = 0; table < kTables; table++) {
        for (int kind = 0; kind < kKinds; kind++) ok &= FinishFile(temps[kind][table]);
    }
    return ok;
}

// Puts each new file in place; a failed rename leaves that score file old.
void RenameTemps(FILE* (*temps)[kTables]) {
    char from[kPathSize];
    char to[kPathSize];
    for (int kind = 0; kind < kKinds; kind++) {
        for (int table = 0; table < kTables; table++) {
            ScorePath(from, kind, table, true);
            ScorePath(to, kind, table, false);
            if (rename(from, to) != 0) unlink(from);
            temps[kind][table] = nullptr;
        }
    }
}

void SyncFolder() {
    int fd = open("score", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

void LoadScores() {
    FILE* files[kKinds][kTables];
    char path[kPathSize];
    for (int kind = 0; kind < kKinds; kind++) {
        for (int table = 0; table < kTables; table++) {
            ScorePath(path, kind, table, false);
            files[kind][table] = OpenForReading(path);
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

// All or nothing: the 24 new files are written beside the score files and
// put in place only when every one of them is whole on the disk, so a full
// disk or a crash never leaves an emptied or truncated score file.
void SaveScores() {
    FILE* temps[kKinds][kTables];
    if (!CreateTemps(temps)) return;
    if (!WriteTemps(temps)) {
        RemoveTemps(temps);
        return;
    }
    RenameTemps(temps);
    SyncFolder();
}
