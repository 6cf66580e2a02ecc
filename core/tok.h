// tok: the line token reader of every text data file (".mod" models and the
// kit's ".tcl" files). tokParseFile calls a handler once for each line that
// has tokens; the handler reads the line through the tok accessors. Syntax:
// a comment character in the first column, tokens separated by blanks and
// tabs, a double-quoted token may hold blanks, and every token is an
// integer, a float or a string. Lines hold at most 1,023 characters, 256
// tokens of at most 255 characters each.
// Token texts are valid only until the handler returns. A reader of many
// lines of numbers (the model files' data lines) may take the lines whose
// every token is a plain number by their values alone, read in one pass
// without cutting tokens (tokParseFileWithin).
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
    int blockNul;        // the first NUL from blockPos on; blockUsed when none
    int atEnd;           // the file has given its last byte
    long long fileBytes; // the file's size when it was opened; -1 unknown
    long long bytesRead; // bytes the blocks have taken from the file
    long long byteLimit; // 0: the whole file, however long
    int overLimit;       // the file had more than byteLimit bytes
    int lineBytes;       // bytes of the current physical line, its feed included
    // The values of a line of plain numbers, read without splitting it.
    int plainKind[TOK_MAX_TOKENS];
    int plainInt[TOK_MAX_TOKENS];
    float plainFloat[TOK_MAX_TOKENS];
} TokenReader;

typedef void (*TokenLineHandler)(void *user);

// The kinds and values of a line's tokens, as the accessors give them: a
// float token's integer value is 0, a string's values are 0.
typedef struct TokenValues {
    int count;
    const int *kind;
    const int *intValue;
    const float *floatValue;
} TokenValues;

// Takes a line whose every token is a plain number (digits with an optional
// leading "-" and at most one ".", of at most 19 digits: what the reader
// itself reads without the standard library) from its values alone, in one
// pass that cuts no tokens; 1 when it took the line, 0 to have the line
// split and handed to the line handler as any other.
typedef int (*TokenValuesHandler)(void *user, const TokenValues *values);

// 1 when the file was read to its end without an abort.
int tokParseFile(const char *path, const char *commentChars, int commentCount,
                 TokenLineHandler handler, void *user);
// tokParseFile, with the lines of plain numbers offered to values first
// (null: none is), reading at most maxBytes bytes of the file (0: no bound).
// While values runs, the accessors answer as for a line without tokens,
// tokLineNumber and tokFileName for this line, and tokAbort stops the parse
// as from the handler. A file that holds more than maxBytes, even one that
// grows while it is read, is not read to its end and the parse fails.
// *bytesRead (when not null) receives the bytes read, more than maxBytes for
// such a file.
int tokParseFileWithin(const char *path, const char *commentChars, int commentCount,
                       TokenLineHandler handler, TokenValuesHandler values, void *user,
                       long long maxBytes, long long *bytesRead);
// The current line's kinds and values (pointers into the reader, valid
// until the next line is read); 0 and an empty line when no parse runs.
int tokLineValues(TokenValues *out);
int tokCount(void);
int tokIs(const char *text, int i);
int tokIsString(int i);
int tokIsInt(int i);
int tokIsFloat(int i);
int tokInt(int i);
float tokFloat(int i);
const char *tokString(int i);
int tokLineNumber(void);
// Bytes of the current physical line as it stood in the file (its feed
// included), and bytes of the file after it, judged from the file's size
// when it was opened; 0 when no parse runs. For a reader of the file's lines
// that sizes its tables ahead.
int tokLineBytes(void);
long long tokBytesLeft(void);
const char *tokFileName(void);
void tokAbort(void);

// The float that the reader gives a plain decimal of that mantissa (at most
// 2^53) and number of decimals (at most 22), with its sign: strtod's reading
// rounded to single precision. 0.0 outside those bounds.
float tokPlainFloat(unsigned long long mantissa, int decimals, int negative);

// One step of splitting a line, which the reader takes once per token: the
// token that starts at *cursor after blanks (spaces and tabs), or null when
// the line has no more. A token is a run of characters up to a blank, or,
// opening with a double quote, the text up to the next quote or the line's
// end (no escapes; the quotes are not part of it). An empty quoted token
// ("") ends the line's tokens: null. The token is cut in place (a NUL over
// the blank or closing quote behind it) and kept to its first 255
// characters; *cursor moves past it, so the next call takes the next token.
char *tokExtract(char **cursor);
