/*
 * Reads and edits INI text by byte offsets: the text is split into Line records, a section is
 * found as a range of line indexes, and a key is searched inside that range. Reads go through
 * ReadText to ProfileStringOfText. Writes load the whole file, edit it in memory with
 * SetProfileStringInText and swap the result in with ReplaceFile, so the lines an edit does not
 * touch keep their bytes. The write failure hook is the one variable shared between calls, under
 * its own mutex.
 */
#include "platform/Profile.h"

#include "platform/RegularFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_hookLock;  // guards g_writeHook
std::function<int(const std::string&)> g_writeHook;

// Offsets into the text, valid only until it is edited. "a=1\r\n" at offset 0 gives begin 0, end
// 3, next 5. next equals end only for a last line that has no line end.
struct Line {
    size_t begin;    // first byte of the line
    size_t end;      // one past the content (before CR LF / LF)
    size_t next;     // one past the line end
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A range of blanks alone gives an empty string, because b stops at e.
std::string Trim(const std::string& s, size_t b, size_t e)
{
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 names, must
// match exactly.
bool SameName(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// Names asked for get the same trimming as names in the file, so " key " still finds "key=".
std::string TrimmedName(const char* s)
{
    std::string t(s);
    return Trim(t, 0, t.size());
}

// A text that ends in a line end yields no extra empty line, and an empty text yields no lines.
std::vector<Line> SplitLines(const std::string& text)
{
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        Line l;
        l.begin = pos;
        if (nl == std::string::npos) {
            l.end = l.next = text.size();
        } else {
            // The nl > pos test keeps the look back from leaving this line.
            l.end = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
            l.next = nl + 1;
        }
        lines.push_back(l);
        pos = l.next;
    }
    return lines;
}

// The section name of a "[name]" line, or false when the line is no section header.
bool SectionHeader(const std::string& text, const Line& l, std::string* name)
{
    size_t b = l.begin;
    while (b < l.end && IsBlank(text[b]))
        ++b;
    if (b >= l.end || text[b] != '[')
        return false;
    // The search runs over the whole text, so a bracket found on a later line is discarded. A
    // header without its bracket, "[Video", then gives the name "Video".
    size_t close = text.find(']', b + 1);
    size_t e = (close == std::string::npos || close > l.end) ? l.end : close;
    *name = Trim(text, b + 1, e);
    return true;
}

// Key and raw value of a "key=value" line; false for blank lines, comments and lines without '='.
bool KeyLine(const std::string& text, const Line& l, std::string* key, std::string* value)
{
    size_t b = l.begin;
    while (b < l.end && IsBlank(text[b]))
        ++b;
    if (b >= l.end || text[b] == ';' || text[b] == '#')
        return false;
    // The first '=' divides the line, so "a=b=c" is key "a" with value "b=c". One found past the
    // line's end belongs to another line.
    size_t eq = text.find('=', b);
    if (eq == std::string::npos || eq >= l.end)
        return false;
    *key = Trim(text, b, eq);
    if (value)
        *value = Trim(text, eq + 1, l.end);
    return true;
}

// Lines [first, last) of the first section named `section`; false when there is none.
// `first` is the header line.
bool FindSection(const std::string& text, const std::vector<Line>& lines, const char* section,
                 size_t* first, size_t* last)
{
    // Only the first match counts: a second section of the same name further down is neither read
    // nor edited.
    std::string want = TrimmedName(section), name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!SectionHeader(text, lines[i], &name) || !SameName(name, want.c_str()))
            continue;
        size_t j = i + 1;
        while (j < lines.size() && !SectionHeader(text, lines[j], &name))
            ++j;
        *first = i;
        *last = j;
        return true;
    }
    return false;
}

// Index of the first line of [first, last) that sets `key`, or last.
size_t FindKey(const std::string& text, const std::vector<Line>& lines, size_t first, size_t last,
               const char* key, std::string* value)
{
    // KeyLine overwrites *value for each key line it passes, so *value is the answer only when the
    // result is less than last.
    std::string want = TrimmedName(key), name;
    for (size_t i = first; i < last; ++i)
        if (KeyLine(text, lines[i], &name, value) && SameName(name, want.c_str()))
            return i;
    return last;
}

// Reads at most limit bytes; *tooBig when the file holds more. False (errno set) when the file
// cannot be read or is no regular file; a missing file is an empty text with *missing set.
bool ReadText(const char* file, size_t limit, std::string* text, bool* missing, bool* tooBig)
{
    *missing = *tooBig = false;
    // A missing file counts as success so that a write can start from an empty text and create it.
    switch (ReadRegularFile(file, limit, text, tooBig, nullptr)) {
    case FileRead::Read: return true;
    case FileRead::Missing: *missing = true; return true;
    case FileRead::Failed: break;
    }
    return false;
}

// write may take fewer bytes than asked, so the loop resumes at done; a call interrupted by a
// signal is repeated.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Replaces file by text through a temporary file in the same folder and a rename.
bool ReplaceFile(const std::string& file, const std::string& text, bool existed)
{
    // The hook is asked before the disk is touched, so an injected failure leaves the old file as
    // it was.
    if (const int e = ProfileWriteFailureFor(file)) {
        errno = e;
        return false;
    }
    struct stat target;
    if (::stat(file.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        errno = S_ISDIR(target.st_mode) ? EISDIR : EINVAL;  // a FIFO or device is never replaced
        return false;
    }
    size_t slash = file.rfind('/');
    // "x.ini" gives ".", "/x.ini" gives "/" and "/a/x.ini" gives "/a". The temporary file must
    // share the folder because rename cannot cross file systems.
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string tmp = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    // mkostemp writes the chosen name over the X's, hence the writable, null-terminated buffer.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates the file for its owner alone, so the mode is set explicitly: the old file's
    // bits, or 0644 for a new one. fchmod is not subject to the umask.
    mode_t mode = 0644;
    struct stat st;
    if (existed && ::stat(file.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    // The data is synced before the rename, so that the name does not come to stand for text that
    // has not reached the disk. errno is saved next because close may change it.
    bool ok = WriteAll(fd, text) && ::fchmod(fd, mode) >= 0 && ::fsync(fd) == 0;
    int e = errno;
    // Some file systems report a failed write only at close, so this counts as a failure too. An
    // earlier error keeps its own errno.
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(name.data(), file.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    // The temporary file is removed after any failed step, and the saved errno put back since
    // unlink may change it.
    if (!ok) {
        ::unlink(name.data());
        errno = e;
        return false;
    }
    // A failure from here on is not reported: the new text already stands under its name.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);  // the rename itself reaches the card before we report success
        ::close(dfd);
    }
    return true;
}

bool HasLineBreak(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

}  // namespace

std::string ProfileStringOfText(const std::string& text, const std::string& section,
                                const std::string& key, const std::string& def)
{
    std::vector<Line> lines = SplitLines(text);
    size_t first, last;
    std::string value;
    // first + 1 skips the header line. A key that is present with nothing after '=' returns an
    // empty string, not the default.
    if (FindSection(text, lines, section.c_str(), &first, &last) &&
        FindKey(text, lines, first + 1, last, key.c_str(), &value) < last) {
        // One matching pair of quotes is removed, which lets a value keep outer spaces: "' a '" is
        // read as " a ". The size test leaves a lone quote alone.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    // Only trailing spaces are cut from the default; leading ones stay.
    std::string d = def;
    while (!d.empty() && d.back() == ' ')
        d.pop_back();
    return d;
}

std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& def, const std::string& file)
{
    std::string text;
    bool missing = false, tooBig = false;
    if (!ReadText(file.c_str(), kProfileMaxBytes, &text, &missing, &tooBig))
        text.clear();  // an unreadable file reads as one without the key
    return ProfileStringOfText(text, section, key, def);
}

FileRead ReadProfileFile(const std::string& file, std::string* text, bool* tooBig, std::string* reason)
{
    return ReadRegularFile(file, kProfileMaxBytes, text, tooBig, reason);
}

int ProfileWriteFailureFor(const std::string& path)
{
    std::function<int(const std::string&)> hook;
    {
        // The hook is copied under the lock and called outside it, so a hook may itself replace
        // the hook without a deadlock.
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_writeHook;
    }
    return hook ? hook(path) : 0;
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* out,
                                 uint32_t size, const char* file)
{
    std::string value;
    // With a null section, key or file the empty names find nothing, so the default comes back,
    // trimmed in the usual way.
    if (section && key && file)
        value = ReadProfileString(section, key, def ? def : "", file);
    else
        value = ReadProfileString("", "", def ? def : "", "");
    if (!out || size == 0)
        return 0;
    // size includes the terminator: a 10-byte value with size 4 copies 3 bytes and returns 3.
    size_t n = std::min<size_t>(value.size(), size - 1);
    // Stopping at an embedded null keeps the returned count equal to the length a C string reader
    // sees.
    size_t nul = value.find('\0');
    if (nul != std::string::npos && nul < n)
        n = nul;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file)
{
    const char* kMissing = "\x01";  // a value no file line can hold (names and values are trimmed)
    std::string value = ReadProfileString(section ? section : "", key ? key : "", kMissing,
                                          file ? file : "");
    if (value == kMissing)
        return def;
    // Parsing stops at the first character that is no digit: "12abc" gives 12. A key that is
    // present but empty or not numeric gives 0, not def.
    return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

bool SetProfileStringInText(std::string* textOut, const char* section, const char* key,
                            const char* value)
{
    // A ']' would end the section name early and a '=' would end the key early, so the entry could
    // not be found again.
    if (!textOut || !section || HasLineBreak(section) || std::strchr(section, ']') ||
        (key && (HasLineBreak(key) || std::strchr(key, '='))) || (value && HasLineBreak(value))) {
        errno = EINVAL;  // would change other lines of the file
        return false;
    }
    std::string& text = *textOut;
    std::vector<Line> lines = SplitLines(text);
    // New lines copy the first line end found in the text; CR LF serves when there is none.
    std::string eol = "\r\n";
    for (const Line& l : lines)
        if (l.next > l.end) {
            eol = text.substr(l.end, l.next - l.end);
            break;
        }
    std::string entry = key ? TrimmedName(key) + "=" + (value ? value : "") : std::string();

    size_t first, last;
    // Without the section, only a real value creates one. An unterminated last line is ended
    // first, or the new header would be glued to it.
    if (!FindSection(text, lines, section, &first, &last)) {
        if (!key || !value)
            return true;  // nothing to remove
        if (!text.empty() && text.back() != '\n')
            text += eol;
        text += "[" + TrimmedName(section) + "]" + eol + entry + eol;
    } else if (!key) {
        // Everything up to the next header goes, including the section's comments and blank lines.
        size_t end = last < lines.size() ? lines[last].begin : text.size();
        text.erase(lines[first].begin, end - lines[first].begin);
    } else {
        // The range keeps a key of the same name in another section untouched.
        size_t at = FindKey(text, lines, first + 1, last, key, nullptr);
        if (at < last && !value) {
            text.erase(lines[at].begin, lines[at].next - lines[at].begin);
        } else if (at < last) {
            // Replacing up to end, not next, keeps the line's own line end.
            text.replace(lines[at].begin, lines[at].end - lines[at].begin, entry);
        } else if (!value) {
            return true;
        } else {
            // After the section's last non-blank line, so blank lines before the next section stay.
            size_t after = first;
            // If the section holds only blank lines, after stays at the header and the entry goes
            // right below it.
            for (size_t i = first + 1; i < last; ++i)
                if (Trim(text, lines[i].begin, lines[i].end).size() > 0)
                    after = i;
            const Line& l = lines[after];
            // Here the line end comes first: "[A]\nx=1" with y=2 becomes "[A]\nx=1\ny=2", and the
            // file still ends without one.
            if (l.next == l.end) {  // the file's last line, without a line end
                text.insert(l.next, eol + entry);
            } else {
                text.insert(l.next, entry + eol);
            }
        }
    }
    return true;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file)
{
    if (!file || !*file) {
        errno = EINVAL;
        return false;
    }
    std::string text;
    bool missing = false, tooBig = false;
    if (!ReadText(file, kProfileMaxBytes, &text, &missing, &tooBig))
        return false;
    // Writing back a text that was cut at the limit would lose the rest of the file, so the edit
    // is refused.
    if (tooBig) {
        errno = EFBIG;
        return false;
    }
    // The copy serves removals alone; setting a key to the value it already has still rewrites the
    // file.
    const std::string before = text;
    if (!SetProfileStringInText(&text, section, key, value))
        return false;
    if ((!key || !value) && text == before)
        return true;  // a removal of what is not there writes nothing
    return ReplaceFile(file, text, !missing);
}

std::string ApplicationProfilePath()
{
    std::string dir;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
    if (xdg && xdg[0] == '/') {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home && *home ? home : ".") + "/.config";
    }
    return dir + "/" + program_invocation_short_name + ".ini";
}

std::string GetApplicationProfileString(const std::string& section, const std::string& key,
                                        const std::string& def)
{
    return ReadProfileString(section, key, def, ApplicationProfilePath());
}

bool WriteApplicationProfileString(const std::string& section, const std::string& key,
                                   const std::string& value)
{
    std::string path = ApplicationProfilePath();
    // The path always contains a slash, so rfind finds one. The mkdir results below are ignored
    // because existing folders fail too; a folder that is really missing makes the write itself
    // fail.
    std::string dir = path.substr(0, path.rfind('/'));
    // Create the config folder and its parents (0700, as the XDG rules ask for new ones).
    for (size_t pos = 1; pos <= dir.size(); ++pos)
        if (pos == dir.size() || dir[pos] == '/')
            ::mkdir(dir.substr(0, pos).c_str(), 0700);
    return WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path.c_str());
}

bool ReplaceFileContents(const std::string& path, const std::string& text)
{
    struct stat st;
    // Whether the file exists decides if its mode is carried over. The text is neither parsed nor
    // held to the profile size limit.
    const bool existed = ::stat(path.c_str(), &st) == 0;
    return ReplaceFile(path, text, existed);
}

void SetProfileWriteFailureHook(std::function<int(const std::string& path)> hook)
{
    // An empty function removes the hook, after which ProfileWriteFailureFor returns 0.
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_writeHook = std::move(hook);
}
