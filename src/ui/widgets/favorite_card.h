#pragma once

#include <QPushButton>

struct MainServer;

// One card of Home's favourites: the location's picture (the globe when it
// has none), its name and its first place. As wide as its texts need, from
// a floor that keeps short names from looking cramped to a ceiling that
// keeps two cards in view; a text past the ceiling ends in an ellipsis,
// and the card's accessible name and tool tip hold it whole.
class FavoriteCard : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 80;
    static constexpr int kMinimumWidth = 170;
    static constexpr int kMaximumWidth = 240;

    explicit FavoriteCard(const MainServer &location, QWidget *parent = nullptr);
};
