// quartex: the analyser with the operation table.
#include "driver.h"
#include "table.h"

int main() {
    runAnalyser(AnalyserVariant{"Program quartex version August 20, 2024,", offerOperationTable});
}
