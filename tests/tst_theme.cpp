// The theme's bundled typefaces, icons and pictures load from the app's
// resources.
#include "ui/theme.h"
#include "ui/widgets/custom_textfield.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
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

    // A disabled button is drawn greyed, not like the enabled one ("Continue"
    // on the consent screen before the box is ticked).
    void disabledButtonsAreGreyed()
    {
        QPushButton raised(QStringLiteral("Continue"));
        raised.setProperty("raised", true);
        raised.resize(200, 45);
        const auto fillOf = [&] { return raised.grab().toImage().pixelColor(10, 22).rgb(); };
        QCOMPARE(fillOf(), theme::accent.rgb());
        raised.setEnabled(false);
        QCOMPARE(fillOf(), theme::disabledFill.rgb());
    }

    // The shared text fields' hints are #ADAEBC.
    void fieldHints()
    {
        CustomTextfield field(QStringLiteral("Email"), QStringLiteral("Enter your email"), QStringLiteral("mail"));
        QCOMPARE(field.findChild<QLineEdit *>()->palette().color(QPalette::PlaceholderText), QColor(0xAD, 0xAE, 0xBC));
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
