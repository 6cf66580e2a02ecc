#include "core/tok.h"

#include "core/alloc.h"
#include "core/file.h"
#include "core/str.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static TokenReader *tokCurrent;

static int isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The bytes that end an unquoted token: the end of the line and the blanks.
static const unsigned char tokEnds[256] = {
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, // 0 and '\t'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    1};                                             // ' '

// The leading integer of the text, as atoi reads it, clamped to the int range
// instead of overflowing.
static int textToInt(const char *s) {
    long v = strtol(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

static int tokClassify(const char *s) {
    int points = 0;
    for (const char *p = s; *p; p++) {
        if (*p == '.')
            points++;
        else if (*p != '-' && (*p < '0' || *p > '9'))
            return TOKEN_STRING;
    }
    if (points == 0) return TOKEN_INT;
    return points == 1 ? TOKEN_FLOAT : TOKEN_STRING;
}

static void setValuesSlowly(TokenReader *r, int i) {
    const char *s = r->text[i];
    r->kind[i] = tokClassify(s);
    if (r->kind[i] == TOKEN_INT) {
        r->intValue[i] = textToInt(s);
        r->floatValue[i] = (float)r->intValue[i];
    } else if (r->kind[i] == TOKEN_FLOAT) {
        r->intValue[i] = 0;
        r->floatValue[i] = (float)strtod(s, nullptr);
    } else {
        r->intValue[i] = 0;
        r->floatValue[i] = 0.0f;
    }
}

// Kind and value of a token. A plain number (a '-' first, then at most 19
// digits with at most one '.' among them) is read here with the very result
// strtol or strtod gives; anything else goes to them.
static void setValues(TokenReader *r, int i) {
    const char *s = r->text[i];
    int negative = *s == '-';
    const char *p = s + negative, *point = nullptr;
    uint64_t mantissa = 0;
    int digits = 0;
    for (;; p++) {
        unsigned d = (unsigned)(unsigned char)*p - '0';
        if (d <= 9) {
            mantissa = mantissa * 10 + d;
            digits++;
        } else if (*p == '.' && !point) {
            point = p;
        } else {
            break;
        }
    }
    if (*p || digits < 1 || digits > 19) {
        setValuesSlowly(r, i);
        return;
    }
    if (!point) {
        if (digits > 18) {
            setValuesSlowly(r, i);
            return;
        }
        long long v = negative ? -(long long)mantissa : (long long)mantissa;
        r->kind[i] = TOKEN_INT;
        r->intValue[i] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
        r->floatValue[i] = (float)r->intValue[i];
        return;
    }
    // Both the mantissa and the power of ten are exact doubles, so the one
    // rounding of the division gives the nearest double, as strtod does.
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int fraction = (int)(p - point - 1);
    if (mantissa > (1ull << 53) || fraction > 22) {
        setValuesSlowly(r, i);
        return;
    }
    double v = (double)mantissa / powers[fraction];
    r->kind[i] = TOKEN_FLOAT;
    r->intValue[i] = 0;
    r->floatValue[i] = (float)(negative ? -v : v);
}

static int isComment(const TokenReader *r, char c) {
    for (int i = 0; i < r->commentCount; i++)
        if (r->commentChars[i] == c) return 1;
    return 0;
}

// Tokens are cut in place: each gets a terminator where it ends (on the blank
// or the closing quote behind it), so no token is copied.
char *tokExtract(char **cursor) {
    char *p = *cursor;
    while (isBlank(*p)) p++;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char *start, *end;
    if (*p == '"') {
        start = ++p;
        while (*p && *p != '"') p++;
    } else {
        start = p;
        while (!tokEnds[(unsigned char)*p]) p++;
    }
    end = p;
    if (*p) p++; // past the closing quote or the blank the terminator takes
    *cursor = p;
    size_t n = (size_t)(end - start);
    if (n == 0) return nullptr; // "" ends the line's tokens
    if (n > TOK_TOKEN_SIZE - 1) n = TOK_TOKEN_SIZE - 1;
    start[n] = 0;
    return start;
}

static int tokSplitLine(TokenReader *r, char *line) {
    r->count = 0;
    if (!line[0] || isComment(r, line[0])) return 0;
    char *cursor = line, *token;
    while (r->count < TOK_MAX_TOKENS && (token = tokExtract(&cursor)) != nullptr) {
        r->text[r->count] = token;
        setValues(r, r->count);
        r->count++;
    }
    return r->count;
}

// The next physical line as fileReadLine gives it (at most lineSize - 1
// bytes, through the line feed, then trailing control characters cleared),
// cut from the block instead of a call into stdio for every line; 0 at the
// end of the file.
static int tokReadLine(TokenReader *r) {
    FileSlot *slot = fileSlot(r->fileHandle);
    if (!slot) return 0;
    int n = 0, room = r->lineSize - 1;
    while (n < room) {
        if (r->blockPos == r->blockUsed) {
            r->blockUsed = (int)fread(r->block, 1, sizeof r->block, slot->stream);
            r->blockPos = 0;
            if (r->blockUsed <= 0) {
                r->blockUsed = 0;
                break;
            }
        }
        const char *start = r->block + r->blockPos;
        int take = r->blockUsed - r->blockPos;
        if (take > room - n) take = room - n;
        const char *feed = (const char *)memchr(start, '\n', (size_t)take);
        if (feed) take = (int)(feed - start) + 1;
        memcpy(r->line + n, start, (size_t)take);
        n += take;
        r->blockPos += take;
        if (feed) break;
    }
    if (n == 0) return 0;
    r->line[n] = 0;
    fileTrimLineEnd(r->line);
    return 1;
}

// Reads physical lines until one has tokens; 0 when the file has no more.
static int tokNextLine(TokenReader *r) {
    r->line[0] = 0;
    for (;;) {
        if (!tokReadLine(r)) return 0;
        r->lineNumber++;
        if (tokSplitLine(r, r->line) > 0) return 1;
    }
}

int tokParseFile(const char *path, const char *commentChars, int commentCount,
                 TokenLineHandler handler, void *user) {
    if (!path || !handler || (!commentChars && commentCount >= 1)) return 0;
    TokenReader *r = (TokenReader *)nivoMalloc(sizeof(TokenReader));
    int h = fileOpen(path, "rb");
    if (h < 0) {
        free(r);
        tokCurrent = nullptr;
        return 0;
    }
    r->fileHandle = h;
    nivoStrCopyN(path, r->fileName, sizeof r->fileName);
    r->line[0] = 0;
    r->lineSize = TOK_LINE_SIZE;
    r->count = 0;
    r->lineNumber = 0;
    r->aborted = 0;
    r->commentChars = commentChars;
    r->commentCount = commentCount < 0 ? 0 : commentCount;
    r->blockUsed = r->blockPos = 0;
    tokCurrent = r;
    while (!r->aborted && tokNextLine(r)) {
        handler(user);
        tokCurrent = r;
    }
    int ok = !r->aborted;
    fileClose(h);
    free(r);
    // An inner parse leaves nothing current until its handler returns.
    tokCurrent = nullptr;
    return ok;
}

static int valid(int i) {
    return tokCurrent && i >= 0 && i < tokCurrent->count;
}

int tokCount(void) {
    return tokCurrent ? tokCurrent->count : 0;
}
int tokIs(const char *text, int i) {
    return text && valid(i) && strcmp(tokCurrent->text[i], text) == 0;
}
int tokIsString(int i) {
    return valid(i) && tokCurrent->kind[i] == TOKEN_STRING;
}
int tokIsInt(int i) {
    return valid(i) && tokCurrent->kind[i] == TOKEN_INT;
}
int tokIsFloat(int i) {
    return valid(i) && tokCurrent->kind[i] == TOKEN_FLOAT;
}
int tokInt(int i) {
    return tokIsInt(i) ? tokCurrent->intValue[i] : 0;
}
float tokFloat(int i) {
    return tokIsInt(i) || tokIsFloat(i) ? tokCurrent->floatValue[i] : 0.0f;
}
const char *tokString(int i) {
    return valid(i) ? tokCurrent->text[i] : nullptr;
}
int tokLineNumber(void) {
    return tokCurrent ? tokCurrent->lineNumber : 0;
}
const char *tokFileName(void) {
    return tokCurrent ? tokCurrent->fileName : nullptr;
}
void tokAbort(void) {
    if (tokCurrent) tokCurrent->aborted = 1;
}
