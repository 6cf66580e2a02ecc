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

// The leading integer of the text, as atoi reads it, clamped to the int range
// instead of overflowing.
static int textToInt(const char *s) {
    long v = strtol(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

// Kind and value of a token in one pass. Every token strtol or strtod would
// read differently from the plain pattern (a second '-', a number too long to
// be exact here, a lone '-' or '.') goes to them, so each value is theirs.
static void setValues(TokenReader *r, int i) {
    const char *s = r->text[i];
    const char *p = s + (*s == '-');
    uint64_t mantissa = 0;
    int digits = 0, significant = 0, fraction = 0, points = 0, plain = 1;
    for (; *p; p++) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            digits++;
            if (mantissa || c != '0') significant++;
            if (significant > 19) {
                plain = 0;
                continue;
            }
            mantissa = mantissa * 10 + (uint64_t)(c - '0');
            fraction += points;
        } else if (c == '.') {
            points++;
        } else if (c == '-') {
            plain = 0;
        } else {
            break;
        }
    }
    r->intValue[i] = 0;
    r->floatValue[i] = 0.0f;
    if (*p || points > 1) {
        r->kind[i] = TOKEN_STRING;
        return;
    }
    plain = plain && digits > 0;
    int negative = *s == '-';
    if (points == 0) {
        r->kind[i] = TOKEN_INT;
        if (plain && significant <= 18) {
            long long v = negative ? -(long long)mantissa : (long long)mantissa;
            r->intValue[i] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
        } else {
            r->intValue[i] = textToInt(s);
        }
        r->floatValue[i] = (float)r->intValue[i];
        return;
    }
    r->kind[i] = TOKEN_FLOAT;
    // Both the mantissa and the power of ten are exact doubles, so the one
    // rounding of the division gives the nearest double, as strtod does.
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (plain && mantissa <= (1ull << 53) && fraction <= 22) {
        double v = (double)mantissa / powers[fraction];
        r->floatValue[i] = (float)(negative ? -v : v);
    } else {
        r->floatValue[i] = (float)strtod(s, nullptr);
    }
}

static int isComment(const TokenReader *r, char c) {
    for (int i = 0; i < r->commentCount; i++)
        if (r->commentChars[i] == c) return 1;
    return 0;
}

static int tokSplitLine(TokenReader *r, const char *line) {
    r->count = 0;
    if (!line[0] || isComment(r, line[0])) return 0;
    const char *p = line;
    while (r->count < TOK_MAX_TOKENS) {
        while (isBlank(*p)) p++;
        if (!*p) break;
        const char *start, *end;
        if (*p == '"') {
            start = ++p;
            while (*p && *p != '"') p++;
            end = p;
            if (*p == '"') p++;
        } else {
            start = p;
            while (*p && !isBlank(*p)) p++;
            end = p;
        }
        size_t n = (size_t)(end - start);
        if (n == 0) break; // "" ends the line's tokens
        if (n > TOK_TOKEN_SIZE - 1) n = TOK_TOKEN_SIZE - 1;
        char *t = r->text[r->count];
        memcpy(t, start, n);
        t[n] = 0;
        setValues(r, r->count);
        r->count++;
    }
    return r->count;
}

// Reads physical lines until one has tokens; 0 when the file has no more.
static int tokNextLine(TokenReader *r) {
    r->line[0] = 0;
    for (;;) {
        if (fileAtEnd(r->fileHandle)) return 0;
        if (!fileReadLine(r->line, r->lineSize, r->fileHandle)) return 0;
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
