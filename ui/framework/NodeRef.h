#pragma once

// References that keep window nodes alive while the library walks over them: a handler called
// meanwhile may destroy any node, and a destroyed node goes with its last reference.

#include "ui/framework/WndKernel.h"

#include <utility>
#include <vector>

namespace BrimbleUI {

// One node held for a scope; null is allowed.
class NodeRef {
public:
    explicit NodeRef(CWndKernel* node) : m_node(node) {
        if (m_node != nullptr) {
            m_node->AddRef();
        }
    }
    NodeRef(const NodeRef&) = delete;
    NodeRef& operator=(const NodeRef&) = delete;
    ~NodeRef() {
        if (m_node != nullptr) {
            m_node->Release();
        }
    }
    CWndKernel* Get() const { return m_node; }

private:
    CWndKernel* m_node;
};

// A copy of a list of nodes (a child list that may change meanwhile), each held for the scope.
class NodeRefs {
public:
    explicit NodeRefs(std::vector<CWndKernel*> nodes) : m_nodes(std::move(nodes)) {
        for (CWndKernel* node : m_nodes) {
            node->AddRef();
        }
    }
    NodeRefs(const NodeRefs&) = delete;
    NodeRefs& operator=(const NodeRefs&) = delete;
    ~NodeRefs() {
        for (CWndKernel* node : m_nodes) {
            node->Release();
        }
    }
    const std::vector<CWndKernel*>& Nodes() const { return m_nodes; }

private:
    std::vector<CWndKernel*> m_nodes;
};

} // namespace BrimbleUI
