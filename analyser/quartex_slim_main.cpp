// quartex-slim: the analyser without the operation table and its storage.
#include "driver.h"

int main() { runAnalyser(AnalyserVariant{"Program quartex-slim, version August 19, 2024,", nullptr}); }
