#pragma once

#include "server/account/DatabaseLocation.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A PostgreSQL server of the test's own, from Debian's package: a cluster made by initdb in a
// temporary folder, listening only on a Unix socket there, with "tovrik" as its trusted
// superuser; stopped by its pid and removed with the object. PostgreSQL refuses to run as root,
// so under root (as in CI) it runs as "nobody", which owns the folder.
class TemporaryPostgres
{
public:
    TemporaryPostgres()
    {
        const QStringList versions =
            QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (versions.isEmpty()) {
            trouble = "PostgreSQL is not installed (/usr/lib/postgresql)";
            return;
        }
        bin = "/usr/lib/postgresql/" + versions.last() + "/bin/";
        if (!folder.isValid() || !becomeOwner())
            return;
        if (run({bin + "initdb", "-D", data(), "-U", "tovrik", "--auth=trust", "--no-locale", "-E", "UTF8",
                 "--no-sync"}) != 0) {
            trouble = "initdb failed; see " + folder.filePath("log");
            return;
        }
        start();
    }

    ~TemporaryPostgres() { stop(); }

    // Starts the server again after stop(), on the same data.
    void start()
    {
        pid = spawn({bin + "postgres", "-D", data(), "-k", folder.path(), "-c", "listen_addresses=", "-c",
                     "fsync=off"});
        // Up once it answers on its socket; a server that exits instead has said why in the log.
        for (int tries = 0; tries < 600 && pid > 0; ++tries) {
            if (answers()) {
                trouble.clear();
                return;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        trouble = "PostgreSQL did not start; see " + folder.filePath("log");
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGINT); // a fast shutdown: sessions are ended, nothing kept
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    bool running() const { return trouble.isEmpty(); }
    QString error() const { return trouble; }
    QString socketFolder() const { return folder.path(); }

    // A new, empty database; its name.
    QString createDatabase()
    {
        const QString name = QString("tovrik_test_%1").arg(++databases);
        {
            QSqlDatabase admin = connect("postgres");
            QSqlQuery(admin).exec("CREATE DATABASE " + name);
        }
        QSqlDatabase::removeDatabase("tovrik-test-admin");
        return name;
    }

    DatabaseLocation location(const QString &database) const
    {
        return *DatabaseLocation::parse(url(database));
    }
    // As `--database` takes it.
    QString url(const QString &database) const
    {
        return "postgresql:///" + database + "?host=" + folder.path() + "&user=tovrik";
    }

private:
    QString data() const { return folder.filePath("data"); }

    bool becomeOwner()
    {
        if (geteuid() != 0)
            return true;
        const passwd *nobody = getpwnam("nobody");
        if (!nobody) {
            trouble = "running as root, and there is no user \"nobody\" to run PostgreSQL as";
            return false;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        if (chown(QFile::encodeName(folder.path()).constData(), uid, gid) != 0) {
            trouble = "cannot hand the PostgreSQL folder to \"nobody\"";
            return false;
        }
        return true;
    }

    pid_t spawn(const QStringList &arguments) const
    {
        std::vector<QByteArray> bytes;
        for (const QString &argument : arguments)
            bytes.push_back(QFile::encodeName(argument));
        std::vector<char *> argv;
        for (QByteArray &argument : bytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const QByteArray log = QFile::encodeName(folder.filePath("log"));
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
                _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return child;
    }

    int run(const QStringList &arguments) const
    {
        const pid_t child = spawn(arguments);
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QSqlDatabase connect(const QString &database) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "tovrik-test-admin");
        db.setHostName(folder.path());
        db.setUserName("tovrik");
        db.setDatabaseName(database);
        db.open();
        return db;
    }

    bool answers() const
    {
        bool open = false;
        {
            QSqlDatabase db = connect("postgres");
            open = db.isOpen();
        }
        QSqlDatabase::removeDatabase("tovrik-test-admin");
        return open;
    }

    QTemporaryDir folder;
    QString bin;
    QString trouble;
    pid_t pid = -1;
    uid_t uid = 0;
    gid_t gid = 0;
    int databases = 0;
};
