#pragma once

#include "models/ordered_json_object.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One hit of the RAWG games database.
struct TinyRawgGame {
    QString name;
    // The RAWG games-database id.
    qint64 id = 0;
    // Image address; the games-database services replace it by its 600 x 400 crop.
    std::optional<QString> backgroundImage;

    static TinyRawgGame fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const TinyRawgGame &) const = default;
};

// One page of the RAWG games database's game list.
struct RawgGamesResponse {
    qint64 count = 0;
    // The next page's address; none on the last page, which sends null.
    std::optional<QString> next;
    // Carried as received; null when the reply has none.
    QJsonValue previous;
    QList<TinyRawgGame> results;
    QString seoTitle;
    QString seoDescription;
    QString seoKeywords;
    QString seoH1;
    bool noindex = false;
    bool nofollow = false;
    QString description;
    QStringList nofollowCollections;

    static RawgGamesResponse fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const RawgGamesResponse &) const = default;
};
