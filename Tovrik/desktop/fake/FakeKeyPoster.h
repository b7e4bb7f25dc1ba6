#pragma once

#include "Tovrik/desktop/KeyPoster.h"

#include <QList>

// Records every stroke it is asked to post.
class FakeKeyPoster final : public KeyPoster
{
public:
    struct Post
    {
        EditKey key;
        QString appIdentifier;
        friend bool operator==(const Post &, const Post &) = default;
    };

    QCoro::Task<bool> post(EditKey key, QString appIdentifier) override
    {
        posts.append({key, appIdentifier});
        co_return result;
    }

    QList<Post> posts;
    bool result = true; // what post() answers
};
