// Linear constraints A*x <= b, Aeq*x = beq, lb <= x <= ub, and the size registry.
#pragma once

#include <cstdint>
#include <string>

#include "dorvutil/export.h"
#include "dorvutil/matrix.h"

// Registry of the sizes of the problem in hand. It always describes the
// constraint object built last on the calling thread; the caller sets nVar
// before building one. Each thread has its own (all 0 when the thread
// starts), so that constraint objects on different threads each read their
// own sizes; a caller on one thread sees the one registry.
class DORVUTIL_EXPORT OPTsizes {
public:
    // Out of line so that it is exported: the registry has no instance state.
    OPTsizes& operator=(const OPTsizes&);

    static void setmConstr(std::uint64_t value);
    static void setmIneq(std::uint64_t value);
    static void setmEq(std::uint64_t value);
    static void setnEq(std::uint64_t value);
    static void setmFixed(std::uint64_t value);
    static void setmLB(std::uint64_t value);
    static void setmUB(std::uint64_t value);
    static void setnVar(std::uint64_t value);
    static std::uint64_t getmConstr();
    static std::uint64_t getmIneq();
    static std::uint64_t getmEq();
    static std::uint64_t getnEq();
    static std::uint64_t getmFixed();
    static std::uint64_t getmLB();
    static std::uint64_t getmUB();
    static std::uint64_t getnVar();

    // Seven lines on standard output: totals, equalities, inequalities, lower
    // and upper bounds, fixed variables, variables.
    static void printConstrInfo();

private:
    static thread_local std::uint64_t mConstr;
    static thread_local std::uint64_t mIneq;
    static thread_local std::uint64_t mEq;
    static thread_local std::uint64_t nEq;
    static thread_local std::uint64_t mFixed;
    static thread_local std::uint64_t mLB;
    static thread_local std::uint64_t mUB;
    static thread_local std::uint64_t nVar;
};

class DORVUTIL_EXPORT IoptLinearConstraint {
public:
    explicit IoptLinearConstraint(std::string problemType);
    IoptLinearConstraint(const IoptLinearConstraint& other);
    IoptLinearConstraint& operator=(const IoptLinearConstraint& other);
    virtual ~IoptLinearConstraint();

    std::string getProblemType() const { return problemType; }

    virtual bool isSparse() = 0;
    virtual void reportConstraintInfo() = 0;
    virtual OPTMatrix<double> constrViolation(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> Ax(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> Aconstr(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> ARow(std::uint64_t row) = 0;
    virtual OPTMatrix<double> Aeqx(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> Aeqconstr(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> AeqRow(std::uint64_t row) = 0;
    virtual OPTMatrix<double> Afixedx(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> Afixedconstr(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> AfixedRow(std::uint64_t row) = 0;
    virtual OPTMatrix<double> Albx(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> Albconstr(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> AlbRow(std::uint64_t row) = 0;
    virtual OPTMatrix<double> Aubx(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> Aubconstr(const OPTMatrix<double>& x) = 0;
    virtual OPTMatrix<double> AubRow(std::uint64_t row) = 0;
    virtual OPTMatrix<double>& getA() = 0;
    virtual OPTMatrix<double>& getb() = 0;
    virtual OPTMatrix<double>& getAeq() = 0;
    virtual OPTMatrix<double>& getbeq() = 0;
    virtual OPTMatrix<double>& getAlb() = 0;
    virtual OPTMatrix<double>& getblb() = 0;
    virtual OPTMatrix<double>& getlb() = 0;
    virtual OPTMatrix<double>& getAub() = 0;
    virtual OPTMatrix<double>& getbub() = 0;
    virtual OPTMatrix<double>& getub() = 0;
    virtual OPTMatrix<double>& getAfixed() = 0;
    virtual OPTMatrix<double>& getbfixed() = 0;
    virtual std::uint64_t* getindexLB() const = 0;
    virtual std::uint64_t* getindexUB() const = 0;
    virtual std::uint64_t* getindexFixed() const = 0;

protected:
    std::string problemType;
};

// The constraints of one problem. The six input arrays are borrowed: the
// caller keeps them alive, and unchanged in size, while the object lives. The
// object is used while OPTsizes still describes it (it is the last one built).
// A copy holds duplicates of the six input arrays that the host's clean-up
// frees when the current host call returns (see OPTMatrix), so a copy must not
// outlive that call. Index arrays are nVar entries long as the registry said
// when they were filled; copies grow them when nVar has grown since.
class DORVUTIL_EXPORT LinearConstraint : public IoptLinearConstraint {
public:
    LinearConstraint(hxArray* A, hxArray* b, hxArray* Aeq, hxArray* beq, hxArray* lb, hxArray* ub);
    LinearConstraint(const LinearConstraint& other);
    LinearConstraint& operator=(const LinearConstraint& other);
    ~LinearConstraint() override;

    bool isSparse() override;
    void reportConstraintInfo() override;
    OPTMatrix<double> constrViolation(const OPTMatrix<double>& x) override;
    OPTMatrix<double> Ax(const OPTMatrix<double>& x) override;
    OPTMatrix<double> Aconstr(const OPTMatrix<double>& x) override;
    OPTMatrix<double> ARow(std::uint64_t row) override;
    OPTMatrix<double> Aeqx(const OPTMatrix<double>& x) override;
    OPTMatrix<double> Aeqconstr(const OPTMatrix<double>& x) override;
    OPTMatrix<double> AeqRow(std::uint64_t row) override;
    OPTMatrix<double> Afixedx(const OPTMatrix<double>& x) override;
    OPTMatrix<double> Afixedconstr(const OPTMatrix<double>& x) override;
    OPTMatrix<double> AfixedRow(std::uint64_t row) override;
    OPTMatrix<double> Albx(const OPTMatrix<double>& x) override;
    OPTMatrix<double> Albconstr(const OPTMatrix<double>& x) override;
    OPTMatrix<double> AlbRow(std::uint64_t row) override;
    OPTMatrix<double> Aubx(const OPTMatrix<double>& x) override;
    OPTMatrix<double> Aubconstr(const OPTMatrix<double>& x) override;
    OPTMatrix<double> AubRow(std::uint64_t row) override;
    OPTMatrix<double>& getA() override { return A; }
    OPTMatrix<double>& getb() override { return b; }
    OPTMatrix<double>& getAeq() override { return Aeq; }
    OPTMatrix<double>& getbeq() override { return beq; }
    OPTMatrix<double>& getAlb() override { return Alb; }
    OPTMatrix<double>& getblb() override { return blb; }
    OPTMatrix<double>& getlb() override { return lb; }
    OPTMatrix<double>& getAub() override { return Aub; }
    OPTMatrix<double>& getbub() override { return bub; }
    OPTMatrix<double>& getub() override { return ub; }
    OPTMatrix<double>& getAfixed() override { return Afixed; }
    OPTMatrix<double>& getbfixed() override { return bfixed; }
    // Null when nVar was 0 at construction.
    std::uint64_t* getindexLB() const override { return indexLB.data(); }
    std::uint64_t* getindexUB() const override { return indexUB.data(); }
    std::uint64_t* getindexFixed() const override { return indexFixed.data(); }

private:
    // One index array from the host allocator together with the number of
    // entries it holds, so that no copy reads or writes past either end. It is
    // given back to the allocator when the object ends, also when a
    // constructor stops with an error.
    class IndexArray {
    public:
        IndexArray() = default;
        IndexArray(const IndexArray&) = delete;
        IndexArray& operator=(const IndexArray&) = delete;
        ~IndexArray();

        std::uint64_t* data() const { return entries; }
        std::uint64_t size() const { return length; }
        // Makes room for at least count entries (growing, never shrinking)
        // and sets the first count of them: from source as far as its
        // sourceLength entries reach, the no-index value after that.
        void assign(std::uint64_t count, const std::uint64_t* source, std::uint64_t sourceLength);
        void release();

    private:
        std::uint64_t* entries = nullptr;
        std::uint64_t length = 0;
    };

    void setA(OPTMatrix<double>& value) { A = value; }
    void setb(OPTMatrix<double>& value) { b = value; }
    void setAeq(OPTMatrix<double>& value) { Aeq = value; }
    void setbeq(OPTMatrix<double>& value) { beq = value; }
    void setlb(OPTMatrix<double>& value) { lb = value; }
    void setub(OPTMatrix<double>& value) { ub = value; }
    // Set nVar entries (the registry's) of the index array from a source of
    // sourceLength entries, or to the no-index value without a source.
    void _setindexLB(const std::uint64_t* source, std::uint64_t sourceLength);
    void _setindexUB(const std::uint64_t* source, std::uint64_t sourceLength);
    void _setindexFixed(const std::uint64_t* source, std::uint64_t sourceLength);
    void _copyIndexArraysFrom(const LinearConstraint& other);
    void _createBoundAndFixedConstraints();

    bool sparse;
    OPTMatrix<double> A;
    OPTMatrix<double> b;
    OPTMatrix<double> Aeq;
    OPTMatrix<double> beq;
    OPTMatrix<double> lb;
    OPTMatrix<double> ub;
    IndexArray indexLB;
    IndexArray indexUB;
    IndexArray indexFixed;
    OPTMatrix<double> Alb;
    OPTMatrix<double> blb;
    OPTMatrix<double> Aub;
    OPTMatrix<double> bub;
    OPTMatrix<double> Afixed;
    OPTMatrix<double> bfixed;
};
