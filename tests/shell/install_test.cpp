// cmake --install into a temporary prefix: the programs, the launcher, the
// desktop entry, the icon and the manual land where the desktop entry and
// the launcher say, and the launcher starts the program in the user's data
// folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "shell/help_topics.h"

namespace canalix::shell {
namespace {

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Install, EverythingLandsWhereTheDesktopEntrySays) {
  QTemporaryDir prefix;
  const QString build = QFileInfo(CANALIX_CLI).absolutePath();
  QProcess install;
  install.start("cmake", {"--install", build, "--prefix", prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

  const QString desktop = readAll(prefix.filePath("share/applications/canalix.desktop"));
  ASSERT_FALSE(desktop.isEmpty());
  EXPECT_TRUE(desktop.contains("Categories=Office;"));
  EXPECT_TRUE(desktop.contains("Comment[es]=Socios, parcelas"));
  EXPECT_TRUE(desktop.contains("Icon=canalix\n"));
  const QString exec = prefix.filePath("bin/canalix-desktop");
  EXPECT_TRUE(desktop.contains("Exec=" + exec + "\n")) << desktop.toStdString();
  EXPECT_TRUE(QFileInfo(exec).isExecutable());
  EXPECT_TRUE(readAll(exec).contains("exec \"" + prefix.filePath("bin/canalix") + "\""));
  for (const char* program : {"bin/canalix", "bin/canalix-cli"})
    EXPECT_TRUE(QFileInfo(prefix.filePath(program)).isExecutable()) << program;
  EXPECT_TRUE(QFile::exists(prefix.filePath("share/icons/hicolor/scalable/apps/canalix.svg")));
  // The installed program finds its manual from its own folder.
  const auto help = helpFolder("/nonexistent", prefix.filePath("bin").toStdString());
  ASSERT_TRUE(help);
  EXPECT_EQ(QString::fromStdString(help->string()), QDir(prefix.filePath("share/canalix/help/es")).canonicalPath());
  for (const HelpTopic& t : helpTopics())
    EXPECT_TRUE(QFile::exists(prefix.filePath("share/canalix/help/es/" + QString::fromUtf8(t.page.data(), qsizetype(t.page.size())))));

  // The launcher makes the user's data folder and starts there: a program
  // named "canalix" beside it that records its working folder stands in.
  QTemporaryDir home;
  QFile fake(prefix.filePath("bin/canalix"));
  ASSERT_TRUE(fake.remove());
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("#!/bin/sh\npwd > \"$HOME/where\"\n");
  fake.close();
  fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess launch;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.remove("XDG_DATA_HOME");
  env.remove("CANALIX_DATA");
  launch.setProcessEnvironment(env);
  launch.start(exec, {});
  ASSERT_TRUE(launch.waitForFinished(30000));
  EXPECT_EQ(readAll(home.filePath("where")).trimmed(), home.filePath(".local/share/canalix"));
}

}  // namespace
}  // namespace canalix::shell
