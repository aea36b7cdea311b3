#pragma once
// A node of a tree that holds a payload by value and shares the ownership of
// its children; a child never owns its parent.

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace VFoundation {

template <typename T>
class TreeNode
{
public:
    // Payload made from the arguments of one of T's constructors. Constrained so
    // that copying a node (or a subclass) never lands here.
    template <typename... Args>
        requires(std::is_constructible_v<T, Args...> &&
                 !(sizeof...(Args) == 1 &&
                   (std::derived_from<std::remove_cvref_t<Args>, TreeNode> || ...)))
    explicit TreeNode(Args&&... args)
        : payload(std::forward<Args>(args)...)
    {
    }

    // A copy shares the children of the node it was made from.
    TreeNode(const TreeNode&) = default;
    TreeNode& operator=(const TreeNode&) = default;

    virtual ~TreeNode()
    {
        parent = nullptr;
        while (!children.empty())
        {
            std::shared_ptr<TreeNode>& last = children.back();
            // A child that someone else still shares must not point at us once
            // we are gone.
            if (last && last->parent == this && last.use_count() > 1)
                last->parent = nullptr;
            children.pop_back();
        }
    }

    // Appends a new last child whose payload is made from the arguments.
    template <typename... Args>
        requires std::is_constructible_v<T, Args...>
    TreeNode* AddNewChild(Args&&... args)
    {
        auto child = std::make_shared<TreeNode>(std::forward<Args>(args)...);
        return AppendChild(std::move(child));
    }

    // Appends an already made node (of this class or a subclass) as last child.
    TreeNode* AppendChild(std::shared_ptr<TreeNode> child)
    {
        if (!child)
            return nullptr;
        child->parent = this;
        children.push_back(std::move(child));
        return children.back().get();
    }

    T payload;
    TreeNode* parent = nullptr;
    std::vector<std::shared_ptr<TreeNode>> children;
};

} // namespace VFoundation
