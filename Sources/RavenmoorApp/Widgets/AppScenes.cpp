#include "RavenmoorApp/Widgets/AppScenes.hpp"

#include <QApplication>

namespace brimwell {

// Stand-in until the scenes exist: an application without windows that runs until it is
// terminated.
int runApplication(QApplication& app) {
    return app.exec();
}

} // namespace brimwell
