/*
 * Spells out the SQL that a cache file is expected to hold, as plain text kept apart from the code
 * that generates it, so that a change in the generated schema shows up as a difference. The first
 * list describes the current layout and the second derives the older layout from it by swapping
 * one entry. Both depend on position: the entries stand in the order in which the tables are
 * created, and callers compare them index by index or join them into one script.
 */
#pragma once

#include <QStringList>

// The creation statement of each of the nine tables, written out column by
// column from the table descriptions, in schema order.
inline QStringList expectedCreationStatements()
{
    // The default that stamps a row with the current time in whole seconds. strftime returns text,
    // hence the cast to an integer. The "%s" inside it survives the later arg() call, because
    // QString replaces numbered markers such as %1 alone.
    const QString now = QStringLiteral("DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
    // A statement with a stamped column carries one %1 and gets the default through arg(); the
    // four without a marker must not call arg(), which would warn about a missing placeholder. The
    // raw strings end at the first closing parenthesis directly followed by a double quote, so
    // that pair may not occur inside the SQL.
    return {
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "user" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "username" TEXT NOT NULL, "thumb" TEXT NOT NULL, "image" TEXT NOT NULL, "last_updated" INTEGER NOT NULL %1, "subscription_status" INTEGER NOT NULL, PRIMARY KEY ("id"));)")
            .arg(now),
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "friendship" ("id" TEXT NOT NULL, "user" TEXT NOT NULL REFERENCES user (id), "status" INTEGER NOT NULL, "created_at" INTEGER NOT NULL, "last_updated" INTEGER NOT NULL %1, PRIMARY KEY ("id"));)")
            .arg(now),
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "game" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "slug" TEXT NOT NULL, "api_id" INTEGER NOT NULL UNIQUE, "platforms" TEXT NOT NULL, "background" TEXT NULL, "screenshots" TEXT NOT NULL, "description" TEXT NOT NULL, "last_updated" INTEGER NOT NULL %1, PRIMARY KEY ("id"));)")
            .arg(now),
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "match" ("id" TEXT NOT NULL, "game" TEXT NOT NULL REFERENCES game (id), "title" TEXT NOT NULL, "platform" INTEGER NOT NULL, "date" INTEGER NOT NULL, "user" TEXT NOT NULL REFERENCES user (id), "description" TEXT NOT NULL, "duration" INTEGER NOT NULL, "private" INTEGER NOT NULL CHECK ("private" IN (0, 1)), "tournament" TEXT NULL, "status" INTEGER NOT NULL, "joined" TEXT NOT NULL, "inviteds" TEXT NOT NULL, "blocked_users" TEXT NOT NULL, "created_at" INTEGER NOT NULL, "last_updated" INTEGER NOT NULL %1, "updated_at" INTEGER NULL, "lan_enabled" INTEGER NOT NULL DEFAULT 0 CHECK ("lan_enabled" IN (0, 1)), PRIMARY KEY ("id"));)")
            .arg(now),
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "conversation" ("id" TEXT NOT NULL, "unread_count" INTEGER NOT NULL DEFAULT 0, "has_reached_end" INTEGER NOT NULL DEFAULT 0 CHECK ("has_reached_end" IN (0, 1)), PRIMARY KEY ("id"));)"),
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "chat_message" ("id" TEXT NOT NULL, "status" INTEGER NOT NULL, "content" TEXT NOT NULL, "conversation" TEXT NOT NULL, "creator" TEXT NOT NULL REFERENCES user (id), "date" INTEGER NOT NULL, "updated_at" INTEGER NULL, "parent_message" TEXT NULL REFERENCES chat_message (id), "type" INTEGER NOT NULL, "pending" INTEGER NOT NULL DEFAULT 0 CHECK ("pending" IN (0, 1)), "full_date" INTEGER NOT NULL DEFAULT 0, "tie_rank" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("id"));)"),
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "attachment" ("id" TEXT NOT NULL, "message" TEXT NOT NULL REFERENCES chat_message (id), "thumb" TEXT NULL, "file" TEXT NOT NULL, "type" INTEGER NOT NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NULL, PRIMARY KEY ("id"));)"),
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "notification" ("id" TEXT NOT NULL, "type" INTEGER NOT NULL, "title" TEXT NOT NULL, "thumb" TEXT NULL, "sender" TEXT NULL REFERENCES user (id), "path" TEXT NOT NULL, "read" INTEGER NOT NULL CHECK ("read" IN (0, 1)), "date" INTEGER NOT NULL, "created_at" INTEGER NOT NULL %1, PRIMARY KEY ("id"));)")
            .arg(now),
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "notifications_config" ("origin" TEXT NOT NULL, "type" INTEGER NOT NULL, "status" INTEGER NOT NULL, "change_at" INTEGER NULL);)"),
    };
}

// The same at schema version 1, the layout of the files written before the
// messages kept their full dates: "chat_message" without "full_date" and "tie_rank".
inline QStringList versionOneCreationStatements()
{
    // Works on a copy, so the eight other tables follow any change made to the current list.
    QStringList statements = expectedCreationStatements();
    // Index 5 is "chat_message", counted from zero: user 0, friendship 1, game 2, match 3,
    // conversation 4. A table added or moved before it needs this index changed too, or another
    // table's statement is overwritten.
    statements[5] = QStringLiteral(
        R"(CREATE TABLE IF NOT EXISTS "chat_message" ("id" TEXT NOT NULL, "status" INTEGER NOT NULL, "content" TEXT NOT NULL, "conversation" TEXT NOT NULL, "creator" TEXT NOT NULL REFERENCES user (id), "date" INTEGER NOT NULL, "updated_at" INTEGER NULL, "parent_message" TEXT NULL REFERENCES chat_message (id), "type" INTEGER NOT NULL, "pending" INTEGER NOT NULL DEFAULT 0 CHECK ("pending" IN (0, 1)), PRIMARY KEY ("id"));)");
    // Each statement brings its own semicolon, so callers can join the list without a separator
    // and run it as one script.
    return statements;
}
