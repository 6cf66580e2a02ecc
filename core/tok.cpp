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

// What a scan finds at the start of a token: a '-' or not, then the digits
// and at most one '.' among them, up to the first other character (stop).
typedef struct TokNumber {
    int negative, digits;
    uint64_t mantissa;
    const char *point, *stop;
} TokNumber;

static inline void tokScanNumber(const char *s, TokNumber *n) {
    int negative = *s == '-';
    const char *p = s + negative, *point = nullptr;
    uint64_t mantissa = 0;
    unsigned d;
    while ((d = (unsigned)(unsigned char)*p - '0') <= 9) mantissa = mantissa * 10 + d, p++;
    if (*p == '.') {
        point = p++;
        while ((d = (unsigned)(unsigned char)*p - '0') <= 9) mantissa = mantissa * 10 + d, p++;
    }
    n->negative = negative;
    n->digits = (int)(p - s) - negative - (point != nullptr);
    n->mantissa = mantissa;
    n->point = point;
    n->stop = p;
}

// The float nearest the plain decimal: mantissa / 10^decimals with its sign,
// as strtod reads it, rounded to single precision.
static inline float plainFloat(uint64_t mantissa, int decimals, int negative) {
    // Both the mantissa and the power of ten are exact doubles, so the one
    // rounding of the division gives the nearest double, as strtod does.
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Below 2^24 with at most 8 decimals, the quotient q is never a midpoint
    // of two floats (it would need 25 significant bits) and lies at least
    // q / (10^8 x 2^25), about q x 2^-51.6, from the nearest one. The product
    // by the double nearest 10^-decimals is within q x 2^-52 of q (two
    // roundings of half a step each), so it rounds to the same float as q,
    // and as the double division does; a multiplication is much cheaper.
    static const double inverses[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
    if (mantissa < (1u << 24) && decimals <= 8) {
        float v = (float)((double)(uint32_t)mantissa * inverses[decimals]);
        return negative ? -v : v;
    }
    double v = (double)mantissa / powers[decimals];
    return (float)(negative ? -v : v);
}

float tokPlainFloat(unsigned long long mantissa, int decimals, int negative) {
    if (mantissa > (1ull << 53) || decimals < 0 || decimals > 22) return 0.0f;
    return plainFloat(mantissa, decimals, negative);
}

// Kind and values of a token from the scan of the whole token: a plain
// number of at most 19 digits is read here with the very result strtol or
// strtod gives; 0 leaves the token to them.
static inline int plainValue(const TokNumber *n, int *kind, int *intValue, float *floatValue) {
    if (n->digits < 1 || n->digits > 19) return 0;
    if (!n->point) {
        if (n->digits > 18) return 0;
        long long v = n->negative ? -(long long)n->mantissa : (long long)n->mantissa;
        *kind = TOKEN_INT;
        *intValue = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
        *floatValue = (float)*intValue;
        return 1;
    }
    int decimals = (int)(n->stop - n->point - 1);
    if (n->mantissa > (1ull << 53) || decimals > 22) return 0;
    *kind = TOKEN_FLOAT;
    *intValue = 0;
    *floatValue = plainFloat(n->mantissa, decimals, n->negative);
    return 1;
}

static int setPlainNumber(TokenReader *r, int i, const TokNumber *n) {
    return plainValue(n, &r->kind[i], &r->intValue[i], &r->floatValue[i]);
}

static int isComment(const TokenReader *r, char c) {
    for (int i = 0; i < r->commentCount; i++)
        if (r->commentChars[i] == c) return 1;
    return 0;
}

// Takes the token at the cursor as tokExtract does, and the scan for a
// number at its start: the token is a plain number when the scan stops at
// its terminator. An unquoted token is scanned on the way, so a number is
// read in the same pass that finds its end.
static char *tokTake(char **cursor, TokNumber *number) {
    char *p = *cursor;
    while (isBlank(*p)) p++;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char *start, *end;
    int quoted = *p == '"';
    if (quoted) {
        start = ++p;
        while (*p && *p != '"') p++;
    } else {
        start = p;
        tokScanNumber(p, number);
        p = (char *)number->stop;
        while (!tokEnds[(unsigned char)*p]) p++;
    }
    end = p;
    if (*p) p++; // past the closing quote or the blank the terminator takes
    *cursor = p;
    size_t n = (size_t)(end - start);
    if (n == 0) return nullptr; // "" ends the line's tokens
    // A token cut to 255 characters is never a plain number: its scan counts
    // more than 19 digits or stops short of its end.
    if (n > TOK_TOKEN_SIZE - 1) n = TOK_TOKEN_SIZE - 1;
    start[n] = 0;
    if (quoted) tokScanNumber(start, number);
    return start;
}

// Tokens are cut in place: each gets a terminator where it ends (on the blank
// or the closing quote behind it), so no token is copied.
char *tokExtract(char **cursor) {
    TokNumber number;
    return tokTake(cursor, &number);
}

static int tokSplitLine(TokenReader *r, char *line) {
    r->count = 0;
    if (!line[0] || isComment(r, line[0])) return 0;
    char *cursor = line, *token;
    TokNumber number = {};
    while (r->count < TOK_MAX_TOKENS && (token = tokTake(&cursor, &number)) != nullptr) {
        int i = r->count++;
        r->text[i] = token;
        if (*number.stop || !setPlainNumber(r, i, &number)) setValuesSlowly(r, i);
    }
    return r->count;
}

// The values of a line whose every token is a plain number, in one pass
// that neither cuts nor copies: into the reader's plain arrays. The number
// of tokens, or 0 when the line holds anything else (a comment, a quote, a
// word, a number the standard library must read) or more tokens than a
// line keeps.
static int tokScanPlain(TokenReader *r, const char *line) {
    if (!line[0] || isComment(r, line[0])) return 0;
    const char *p = line;
    int count = 0;
    for (;;) {
        while (isBlank(*p)) p++;
        if (!*p) return count;
        if (count == TOK_MAX_TOKENS) return 0;
        TokNumber n;
        tokScanNumber(p, &n);
        if (!tokEnds[(unsigned char)*n.stop] ||
            !plainValue(&n, &r->plainKind[count], &r->plainInt[count], &r->plainFloat[count]))
            return 0;
        count++;
        p = n.stop;
    }
}

// Finds the first NUL from the reading position on; one pass over each
// block instead of one search per line, as a NUL is rare in a text file.
static void tokFindNul(TokenReader *r) {
    const char *start = r->block + r->blockPos;
    const char *nul = (const char *)memchr(start, 0, (size_t)(r->blockUsed - r->blockPos));
    r->blockNul = nul ? (int)(nul - r->block) : r->blockUsed;
}

// Moves the bytes not yet taken to the front of the block and reads more
// behind them, until the file has no more.
static void tokRefill(TokenReader *r) {
    int kept = r->blockUsed - r->blockPos;
    memmove(r->block, r->block + r->blockPos, (size_t)kept);
    r->blockPos = 0;
    r->blockUsed = kept;
    int got = fileReadBlock(r->fileHandle, r->block + kept, (int)sizeof r->block - kept);
    if (got > 0 && r->byteLimit && r->bytesRead + got > r->byteLimit) {
        // Counted as read: a file that grows after its size was taken stops here.
        r->bytesRead += got;
        r->overLimit = 1;
        got = 0;
    }
    if (got <= 0) {
        r->atEnd = 1;
    } else {
        r->blockUsed += got;
        r->bytesRead += got;
    }
    tokFindNul(r);
}

// Takes the next n bytes of the block as a line whose text is at text (the
// block itself, or a copy): ends it at its first NUL, or at its end, and
// clears the trailing control characters before that end, as fileReadLine
// does.
static char *tokTakePiece(TokenReader *r, char *text, int n) {
    int length = r->blockNul < r->blockPos + n ? r->blockNul - r->blockPos : n;
    r->blockPos += n;
    r->lineBytes = n;
    if (r->blockNul < r->blockPos) tokFindNul(r);
    fileTrimLineEnd(text, length);
    return text;
}

// The next physical line as fileReadLine gives it: at most lineSize - 1
// bytes, through the line feed, then trailing control characters cleared;
// null at the end of the file. A line that ends in its feed is split where
// it lies in the block (its feed makes room for the terminator); a piece
// without one (an overlong line, a last line without a feed) is copied out,
// since its terminator would fall on the next piece's first byte.
static char *tokReadLine(TokenReader *r) {
    int room = r->lineSize - 1;
    for (;;) {
        char *start = r->block + r->blockPos;
        int held = r->blockUsed - r->blockPos;
        int look = held < room ? held : room;
        const char *feed = (const char *)memchr(start, '\n', (size_t)look);
        if (feed) return tokTakePiece(r, start, (int)(feed - start) + 1);
        if (held < room && !r->atEnd) {
            tokRefill(r);
            continue;
        }
        if (look == 0) return nullptr;
        memcpy(r->line, start, (size_t)look);
        return tokTakePiece(r, r->line, look);
    }
}

// Reads physical lines until one has tokens that values does not take; 0
// when the file has no more (or values aborted the parse).
static int tokNextLine(TokenReader *r, TokenValuesHandler values, void *user) {
    for (;;) {
        char *line = tokReadLine(r);
        // Past the bound on bytes the parse fails: no line goes on.
        if (!line || r->overLimit) return 0;
        r->lineNumber++;
        if (values) {
            r->count = 0;
            int count = tokScanPlain(r, line);
            if (count > 0) {
                TokenValues v = {count, r->plainKind, r->plainInt, r->plainFloat};
                if (values(user, &v)) {
                    tokCurrent = r;
                    if (r->aborted) return 0;
                    continue;
                }
            }
        }
        if (tokSplitLine(r, line) > 0) return 1;
    }
}

int tokParseFile(const char *path, const char *commentChars, int commentCount,
                 TokenLineHandler handler, void *user) {
    return tokParseFileWithin(path, commentChars, commentCount, handler, nullptr, user, 0, nullptr);
}

int tokParseFileWithin(const char *path, const char *commentChars, int commentCount,
                       TokenLineHandler handler, TokenValuesHandler values, void *user,
                       long long maxBytes, long long *bytesRead) {
    if (bytesRead) *bytesRead = 0;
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
    r->blockUsed = r->blockPos = r->blockNul = r->atEnd = 0;
    r->fileBytes = fileHandleSize(h);
    r->bytesRead = 0;
    r->byteLimit = maxBytes > 0 ? maxBytes : 0;
    r->overLimit = 0;
    r->lineBytes = 0;
    tokCurrent = r;
    // No line after the bound is handed on: what was read of it is cut short.
    while (!r->aborted && tokNextLine(r, values, user) && !r->overLimit) {
        handler(user);
        tokCurrent = r;
    }
    int ok = !r->aborted && !r->overLimit;
    if (bytesRead) *bytesRead = r->bytesRead;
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
// Every kind of token has both values set: a float token's integer value
// and a string's values are 0.
int tokInt(int i) {
    return valid(i) ? tokCurrent->intValue[i] : 0;
}
float tokFloat(int i) {
    return valid(i) ? tokCurrent->floatValue[i] : 0.0f;
}
const char *tokString(int i) {
    return valid(i) ? tokCurrent->text[i] : nullptr;
}
int tokLineValues(TokenValues *out) {
    if (!out) return 0;
    if (!tokCurrent) {
        *out = TokenValues{0, nullptr, nullptr, nullptr};
        return 0;
    }
    *out = TokenValues{tokCurrent->count, tokCurrent->kind, tokCurrent->intValue,
                       tokCurrent->floatValue};
    return 1;
}
int tokLineBytes(void) {
    return tokCurrent ? tokCurrent->lineBytes : 0;
}
long long tokBytesLeft(void) {
    const TokenReader *r = tokCurrent;
    if (!r) return 0;
    // A parse held to fewer bytes than the file had at its open reads no more.
    long long size = r->fileBytes;
    if (r->byteLimit && (size < 0 || size > r->byteLimit)) size = r->byteLimit;
    if (size < 0) return 0;
    long long left = size - (r->bytesRead - (r->blockUsed - r->blockPos));
    return left > 0 ? left : 0;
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
