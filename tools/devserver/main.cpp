// brontavia-devserver: the local demo service.
//   brontavia-devserver [--port N] [--agent-host HOST] [--locations N]
// Prints "listening on <base url>" once it accepts requests.
#include "dev_service.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks one)."), QStringLiteral("port"), QStringLiteral("8787")});
    parser.addOption({QStringLiteral("agent-host"), QStringLiteral("Address of the VPS agent that the catalogue's hosts point at."),
                      QStringLiteral("host"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("locations"), QStringLiteral("Number of locations in the catalogue."), QStringLiteral("n"), QStringLiteral("8")});
    parser.process(app);

    DevService service;
    service.setAgentHost(parser.value(QStringLiteral("agent-host")));
    service.setLocationCount(parser.value(QStringLiteral("locations")).toInt());
    if (!service.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(service.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
