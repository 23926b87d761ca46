// The installer: one window, two backup questions before it appears, and the
// run of the update script once "Выполнить" is pressed.
#include "form1.h"
#include "platform.h"

#include <QApplication>
#include <QIcon>

namespace {

// PLACEHOLDER (database wiring): TableQ until the database layer provides the
// real query on the program's connection. It executes nothing and reports
// every batch as refused.
class PlaceholderQuery : public fondrest::BatchQuery {
public:
    void close() override {}
    void setSql(const std::string&) override {}
    void execute() override { throw std::runtime_error("no database connection"); }
    bool isActive() const override { return false; }
};

int runInstaller(int& argc, char** argv)
{
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/icon.png")));

    PlaceholderQuery tableQ; // PLACEHOLDER (database wiring)
    TForm1 form(tableQ);
    Form1 = &form;
    if (form.showAtStart())
        QApplication::exec();
    Form1 = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    fondrest::app::preparePlatform();
    try {
        runInstaller(argc, argv);
    } catch (...) {
        // Every path of the program ends with exit code 0.
    }
    return 0;
}
