// The theme's bundled typefaces, icons and pictures load from the app's
// resources.
#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QTest>

class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void typefacesAreTheBundledOnes()
    {
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Poppins")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Inter")));
        QCOMPARE(QFontInfo(theme::poppins(12, QFont::ExtraBold)).family(), QStringLiteral("Poppins"));
        QCOMPARE(QFontInfo(theme::inter(12, QFont::Medium)).family(), QStringLiteral("Inter"));
    }

    void iconsAreTinted()
    {
        const QImage icon = theme::iconPixmap(QStringLiteral("public"), theme::accent, 24).toImage();
        int tinted = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                if (c.alpha() == 255) {
                    QCOMPARE(c.rgb(), theme::accent.rgb());
                    ++tinted;
                }
            }
        }
        QVERIFY(tinted > 20);
    }

    void picturesAreThere_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *name : {"assets/brontavia_logo.png", "assets/home.png", "assets/SVGRepo_iconCarrier (36).png",
                                 "assets/SVGRepo_iconCarrier (38).png", "assets/Vector (28).png"})
            QTest::addRow("%s", name) << QStringLiteral(":/") + QLatin1String(name);
    }
    void picturesAreThere()
    {
        QFETCH(QString, path);
        QVERIFY(!QImage(path).isNull());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::apply(app);
    TestTheme test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_theme.moc"
