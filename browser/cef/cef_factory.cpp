#include "browser/library_private.h"

QVBrowserFactoryRow* QVCefFactoryTable(void) {
    static QVBrowserFactoryRow rows[] = {{nullptr, nullptr, nullptr}};
    return rows;
}
