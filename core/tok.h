// tok: the line token reader of every text data file (".mod" models and the
// kit's ".tcl" files). tokParseFile calls a handler once for each line that
// has tokens; the handler reads the line through the tok accessors. Syntax:
// a comment character in the first column, tokens separated by blanks and
// tabs, a double-quoted token may hold blanks, and every token is an
// integer, a float or a string. Lines hold at most 1,023 characters, 256
// tokens of at most 255 characters each.
// Token texts are valid only until the handler returns.
// Needs: core/file, core/alloc.
#pragma once

#define TOK_LINE_SIZE  1024
#define TOK_MAX_TOKENS 256
#define TOK_TOKEN_SIZE 256
#define TOK_BLOCK_SIZE 65536

enum TokenKind { TOKEN_INT = 1, TOKEN_FLOAT = 2, TOKEN_STRING = 3 };

typedef struct TokenReader {
    int fileHandle;
    char fileName[TOK_LINE_SIZE];
    char line[TOK_LINE_SIZE];
    int lineNumber;
    int lineSize;
    int count;
    const char *text[TOK_MAX_TOKENS]; // cut in place out of the block or line
    int kind[TOK_MAX_TOKENS];
    int intValue[TOK_MAX_TOKENS];
    float floatValue[TOK_MAX_TOKENS];
    int aborted;
    const char *commentChars;
    int commentCount;
    // The file is read a block at a time and cut into lines as fgets would;
    // tokens are cut in place in the block (line holds only the pieces that
    // end without a line feed).
    char block[TOK_BLOCK_SIZE];
    int blockUsed, blockPos;
    int blockNul;                   // the first NUL from blockPos on; blockUsed when none
    int atEnd;                      // the file has given its last byte
    long long bytesRead, byteLimit; // byteLimit 0: the whole file, however long
    int overLimit;                  // the file had more than byteLimit bytes
} TokenReader;

typedef void (*TokenLineHandler)(void *user);

// 1 when the file was read to its end without an abort.
int tokParseFile(const char *path, const char *commentChars, int commentCount,
                 TokenLineHandler handler, void *user);
// The same, reading at most maxBytes bytes of the file (0: no bound): a file
// that holds more, even one that grows while it is read, is not read to its
// end and the parse fails. *bytesRead (when not null) receives the bytes
// read, more than maxBytes for such a file.
int tokParseFileWithin(const char *path, const char *commentChars, int commentCount,
                       TokenLineHandler handler, void *user, long long maxBytes,
                       long long *bytesRead);
int tokCount(void);
int tokIs(const char *text, int i);
int tokIsString(int i);
int tokIsInt(int i);
int tokIsFloat(int i);
int tokInt(int i);
float tokFloat(int i);
const char *tokString(int i);
int tokLineNumber(void);
const char *tokFileName(void);
void tokAbort(void);

// One step of splitting a line, which the reader takes once per token: the
// token that starts at *cursor after blanks (spaces and tabs), or null when
// the line has no more. A token is a run of characters up to a blank, or,
// opening with a double quote, the text up to the next quote or the line's
// end (no escapes; the quotes are not part of it). An empty quoted token
// ("") ends the line's tokens: null. The token is cut in place (a NUL over
// the blank or closing quote behind it) and kept to its first 255
// characters; *cursor moves past it, so the next call takes the next token.
char *tokExtract(char **cursor);
