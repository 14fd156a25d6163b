// folioquell-extract: the helper process that turns stored document contents into text, so that a file
// that crashes or hangs a reader never takes the program down. Runs batches given by RunExtractBatch.
#include "core/search/extract_batch.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return RunExtractHelper();
}
