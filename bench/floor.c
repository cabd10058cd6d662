/* The least a program can do to print the five lines: one write(2) per line,
 * no buffering, no checks. The bench measures str against this. */
#include <unistd.h>

#define LINE(bytes) write(1, bytes, sizeof bytes - 1)

int main(void)
{
    LINE("\xd0\xbc\xd0\xb0\xd0\xbc\xd0\xb0\x7c\x0a");     /* 10 bytes */
    LINE("\xd0\xbc\xd1\x8b\xd0\xbb\xd0\xb0\x7c\x0a");     /* 10 bytes */
    LINE("\xd1\x80\xd0\xb0\xd0\xbc\xd1\x83\x7c\x0a");     /* 10 bytes */
    LINE("\xd1\x81\x7c\x0a");                             /*  4 bytes */
    LINE("\xd0\xbc\xd1\x8b\xd0\xbb\xd0\xbe\xd0\xbc\x0a"); /* 11 bytes */
    return 0;
}
