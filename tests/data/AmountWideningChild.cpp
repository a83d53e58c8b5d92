// A widening of the fund amounts in a process of its own that kills itself after the statement
// named on its command line, as a kill or a power cut would end it there.
//
//   amount_widening_child DATABASE STEP

#include "AmountColumns.h"

#include <QString>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: amount_widening_child DATABASE STEP\n");
        return 2;
    }
    const int killAfter = QString::fromLatin1(argv[2]).toInt();
    const Outcome widened = AmountColumns::Widen(QString::fromLocal8Bit(argv[1]), [&](int step) {
        if (step == killAfter)
            std::raise(SIGKILL);
    });
    std::fprintf(stderr, "not killed: %s\n", qPrintable(widened.Error()));
    return 1;
}
