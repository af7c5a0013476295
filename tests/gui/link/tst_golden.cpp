// The window against the reference pagers: for the window rows of
// tests/e2e/golden/configurations.txt it opens the row's reference table file, writes it into a
// simulated pager (Write Mode and Space; a series through the transfer window's Write button)
// and saves the table afterwards. The pagers must be byte for byte those `ql480` wrote when the
// fixtures were made, and the saved file the one the window saved then.
// With QL480_GOLDEN_RECORD=FOLDER set (make_golden.sh) the saved files are written there instead.
#include <QtTest>

#include <memory>

#include "gui/app/main_window.h"
#include "gui/editor/layout.h"
#include "gui/link/programmer_link.h"
#include "gui/link/transfer_window.h"
#include "gui/widgets/ncommand.h"
#include "support/golden_rows.h"

#if !defined(QL480_LINK_KIND_LPT)
#include "support/sim_process.h"
#endif

using namespace ql480;
using namespace ql480::gui;
namespace golden = ql480::test::golden;

Q_DECLARE_METATYPE(golden::RowWrite)

#if !defined(QL480_LINK_KIND_LPT)

namespace {

// Empty when `now` is the fixture's bytes; otherwise the first differing address.
std::string differenceFromFixture(const std::string& fixtureName, const std::vector<std::uint8_t>& now) {
    return golden::difference(fixtureName, test::readFileBytes(golden::fixture(fixtureName)), now);
}

}  // namespace

class GoldenWindowTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheReferencePagers_data() {
        QTest::addColumn<golden::RowWrite>("write");
        for (const golden::RowWrite& w : golden::rowWrites(true)) QTest::newRow(w.name.c_str()) << w;
    }

    void writesTheReferencePagers() {
        QFETCH(golden::RowWrite, write);
        test::TempDir dir;
        test::Sim sim(dir, {"--no-pace", "--firmware", std::to_string(write.firmware)});
        QVERIFY(sim.running());
        const std::string table = (dir / "opened.tbl").string();
        test::writeFileBytes(table, test::readFileBytes(golden::fixture(write.row.name + ".tbl")));

        RecordingSink sink;
        SiteSettings settings;
        settings.readRequestPauseMs = 0;
        qputenv("QL480_PORTS", QByteArray::fromStdString(sim.link.string()));
        Form1 w(Form1Config{QString::fromStdString(dir.path().string()), settings}, &sink);
        attachProgrammerLink(w);
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ProgrammerLink* link = ProgrammerLink::of(w);
        QVERIFY(link);
        link->Timer1_Timer();  // finds the board

        w.chooseOpenFile = [&] { return QString::fromStdString(table); };
        w.mnuLBFF_Click();
        QVERIFY2(sink.messages.empty(), qPrintable(sink.texts().join('|')));

        const bool series = write.row.seriesCount > 0;
        const auto has = [&](const char* option) {
            const auto& o = write.row.writeOptions;
            return std::find(o.begin(), o.end(), option) != o.end();
        };
        w.optAuto1->setChecked(has("--auto1"));
        w.optAuto2->setChecked(has("--auto2"));
        QTest::mouseClick(w.WriteOpt, Qt::LeftButton);  // Write Mode
        if (series) {
            // The transfer window writes one pager per click on its Write button.
            int written = 0;
            connect(link, &ProgrammerLink::transferWindowOpened, this, [&](Form2* f) {
                connect(f, &Form2::operationDone, f, [&, f] {
                    Ncommand* next = written++ < write.row.seriesCount ? f->cmdWrite : f->cmdExit;
                    QTimer::singleShot(0, f, [next] { QTest::mouseClick(next, Qt::LeftButton); });
                });
            });
            w.mnuEB_Click();
        } else {
            w.picTabBack()->setFocus();
            QTest::keyClick(w.picTabBack(), Qt::Key_Space);
        }
        const int pagers = series ? write.row.seriesCount : 1;
        QCOMPARE(sink.texts(), QStringList(pagers, QStringLiteral("Verify Success!")));
        const std::string pagerDiff =
            series ? differenceFromFixture(write.prefix() + ".pagers.bin", test::readFileBytes(sim.stateDir / "pagers.bin"))
                   : differenceFromFixture(write.prefix() + ".pager.bin", sim.memory());
        QVERIFY2(pagerDiff.empty(), pagerDiff.c_str());

        const std::string saved = (dir / "saved.tbl").string();
        w.chooseSaveFile = [&] { return QString::fromStdString(saved); };
        w.mnuSA_Click();
        const std::string name = write.prefix() + ".window.tbl";
        if (const QByteArray record = qgetenv("QL480_GOLDEN_RECORD"); !record.isEmpty()) {
            test::writeFileBytes(std::filesystem::path(record.toStdString()) / name, test::readFileBytes(saved));
            return;
        }
        const std::string fileDiff = differenceFromFixture(name, test::readFileBytes(saved));
        QVERIFY2(fileDiff.empty(), fileDiff.c_str());
    }
};

#else

class GoldenWindowTest : public QObject {
    Q_OBJECT
private slots:
    void serialLinkOnly() { QSKIP("the parallel-port build has no serial link"); }
};

#endif

QTEST_MAIN(GoldenWindowTest)
#include "tst_golden.moc"
